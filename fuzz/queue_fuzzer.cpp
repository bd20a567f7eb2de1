// The queue file reader and the play queue on arbitrary queue files. Every run checks what the
// reader hands out (song paths only, none longer than a path can be), that a queue file written
// from what was read reads back the same, and that the play queue holds and hands out exactly
// the songs the file lists, in order, whichever way it is walked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "player/core/player_state.h"
#include "player/core/queue/play_queue.h"
#include "player/core/queue/queue_file.h"
#include "player/core/queue/song_extension.h"

namespace taktor::fuzz {
namespace {

using player::PlayQueue;
using player::QueueResult;

// The size the queue's block must hold for these songs, which the entry point compares with 0xFFFF
// to predict a refusal. "a.rcp" and "sub/b.RCP" take 5 + 4 and 9 + 4 bytes, 22 together; a total
// of exactly 65535 must still be accepted.
size_t QueueBytes(const std::vector<std::string>& songs) {
  size_t bytes = 0;
  for (const std::string& song : songs) {
    bytes += 2 + song.size() + 2;  // offset, status byte, path, NUL
  }
  return bytes;
}

// Compares whole lists, so a lost, doubled or reordered entry fails as much as a wrong path.
// `after` only completes the message.
void CheckEntries(const PlayQueue& queue, const std::vector<std::string>& expected,
                  const char* after) {
  FUZZ_CHECK(player::QueueEntries(queue) == expected,
             std::string("the queue holds the songs of the file after ") + after);
}

void CheckReadSongs(const std::vector<std::string>& songs) {
  for (const std::string& song : songs) {
    // The test for an empty path comes first, so that song[0] is a real character.
    FUZZ_CHECK(!song.empty() && song[0] != '*', "no comment line is a song: " + song);
    FUZZ_CHECK(player::IsSongFileName(song), "a song path: " + song);
    FUZZ_CHECK(song.size() <= player::kQueueLineMax, "a song path fits a line");
    FUZZ_CHECK(song.find('\n') == std::string::npos, "a path is one line");
  }
}

void CheckRoundTrip(const std::string& title, const std::vector<std::string>& songs) {
  const std::string copy = ScratchFolder() + "/copy.rcq";
  player::QueueFileWriteUi ui;
  // The copy keeps one name for the whole process and stays in the scratch folder, so from the
  // second round trip on it already exists; answering yes lets the write go ahead.
  ui.confirmOverwrite = [](const std::string&) { return true; };
  FUZZ_CHECK(
      player::QueueFileWrite(copy, title, songs, ui) == player::QueueFileWriteResult::kWritten,
      "a queue file is written");
  std::vector<std::string> again;
  FUZZ_CHECK(player::ReadQueueFileSongs(copy, &again), "the written queue file reads");
  FUZZ_CHECK(again == songs, "the written queue file lists the same songs");
  FUZZ_CHECK(player::QueueFileTitle(copy) == title, "the written queue file has the same title");
}

// Takes every entry once from the cursor's start, then checks the end and the wrap.
void CheckWalk(PlayQueue& queue, const std::vector<std::string>& entries) {
  // Earlier calls may have left the cursor anywhere, and the entry point walks the same queue
  // twice. `entries` must not be empty, since front() and back() are used below.
  queue.nextIndex = 0;
  for (const std::string& entry : entries) {
    const char* taken = player::QueueTakeNext(queue, false);
    // Null is ruled out before the comparison, because a std::string must not be compared with a
    // null pointer.
    FUZZ_CHECK(taken != nullptr && entry == taken, "songs are taken in order");
  }
  // Running off the end must leave the queue usable: the very next call, with repeat, has to give
  // the first song.
  FUZZ_CHECK(player::QueueTakeNext(queue, false) == nullptr, "the queue ends without repeat");
  const char* wrapped = player::QueueTakeNext(queue, true);
  FUZZ_CHECK(wrapped != nullptr && entries.front() == wrapped, "with repeat it wraps to the first");
  // The wrap has made the first song current, so one step back gives the last and a skip from
  // there the first again. With songs a, b, c the calls from the wrap on give a, c, a; with a
  // single song all three give that song.
  const char* previous = player::QueuePrevious(queue);
  FUZZ_CHECK(previous != nullptr && entries.back() == previous,
             "back from the first song is the last");
  const char* skipped = player::QueueSkip(queue);
  FUZZ_CHECK(skipped != nullptr && entries.front() == skipped, "a skip from the last wraps");
}

}  // namespace
}  // namespace taktor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace taktor::fuzz;
  const std::string path = WriteScratchFile("list.rcq", data, size);
  std::vector<std::string> songs;
  const bool read = taktor::player::ReadQueueFileSongs(path, &songs);
  const std::string title = taktor::player::QueueFileTitle(path);
  // A false result ends the run before any queue exists, so there is nothing to free. A file that
  // has the marker but no songs goes on, and its empty list must survive the round trip too.
  if (!read) {
    FUZZ_CHECK(songs.empty() && title.empty(), "a file without the marker gives nothing");
    return 0;
  }
  CheckReadSongs(songs);
  CheckRoundTrip(title, songs);

  PlayQueue queue;
  // The queue gets the path of the list, not the songs already read, so its own expansion of the
  // file is checked against `songs`.
  const QueueResult added = taktor::player::QueueAddArguments(queue, path);
  if (songs.empty()) {
    FUZZ_CHECK(added == QueueResult::kNothingToAdd && queue.entryCount == 0,
               "a queue file without songs adds nothing");
  } else if (QueueBytes(songs) > 0xFFFF) {
    FUZZ_CHECK(added == QueueResult::kTooLarge && queue.entryCount == 0,
               "a queue too large for its block is refused");
  } else {
    FUZZ_CHECK(added == QueueResult::kAdded, "the songs of the queue file are added");
    CheckEntries(queue, songs, "adding the queue file");
    CheckWalk(queue, songs);

    // Doubling the list reaches the size limit from a queue that is already filled: songs of 40000
    // bytes fit once, but 80000 exceed 65535. The refused addition must then leave the first set
    // untouched.
    std::vector<std::string> twice = songs;
    twice.insert(twice.end(), songs.begin(), songs.end());
    const QueueResult again = taktor::player::QueueAddFiles(queue, songs);
    if (QueueBytes(twice) > 0xFFFF) {
      FUZZ_CHECK(again == QueueResult::kTooLarge, "a queue too large for its block is refused");
      CheckEntries(queue, songs, "a refused addition");
    } else {
      FUZZ_CHECK(again == QueueResult::kAdded, "the same songs are added again");
      CheckEntries(queue, twice, "adding the songs again");
    }
    // Runs after either outcome above, so the replacement has to discard one or two copies of the
    // list and put the cursor back at the start.
    FUZZ_CHECK(
        taktor::player::QueueReplace(queue, songs) == QueueResult::kAdded && queue.nextIndex == 0,
        "the queue is replaced");
    CheckEntries(queue, songs, "a replacement");
    CheckWalk(queue, songs);
  }
  // The fuzzer calls this function many times in one process, so each queue is released before the
  // run ends.
  taktor::player::QueueFree(queue);
  return 0;
}
