/*
 * Keeps the play queue in one allocated block and moves a cursor through it. Additions gather
 * their songs first and then go through Install, which builds a complete new block before it
 * replaces the old one, so a failed append leaves the queue as it was. The take functions place
 * the cursor and call Take, which copies the path out and steps on. The cursor therefore normally
 * stands one past the song taken last.
 */
#include "player/core/queue/play_queue.h"

#include <cstring>
#include <new>

#include "player/core/player_strings.h"
#include "player/core/queue/queue_file.h"
#include "player/core/queue/song_extension.h"

namespace taktor::player {

namespace {

// Keeps the block size, the offsets and the entry count within 16 bits. An entry costs its path
// length plus 4 bytes (offset, status byte, NUL), so 249 paths of 259 bytes fit.
constexpr size_t kMaxQueueBytes = 0xFFFF;
constexpr size_t kMaxPathLength = kPathBufferSize - 1;

uint16_t OffsetAt(const uint8_t* block, uint16_t index) {
  uint16_t offset;
  std::memcpy(&offset, block + 2 * index, sizeof offset);
  return offset;
}

// The songs that names stand for: songs themselves, and the songs of queue files.
void CollectSongs(const std::vector<std::string_view>& names, std::vector<std::string>* songs) {
  for (std::string_view name : names) {
    if (name.size() > kMaxPathLength) {
      continue;  // cannot name a file
    }
    if (IsSongFileName(name)) {
      songs->emplace_back(name);
    } else if (HasExtension(name, kQueueExtension)) {
      // The result is ignored: a queue file that cannot be read or lacks its marker line adds
      // nothing, and the other names still count.
      ReadQueueFileSongs(std::string(name), songs);
    }
  }
}

// Builds a block holding `keep` existing entries followed by `added`, and installs it.
QueueResult Install(PlayQueue& queue, uint16_t keep, const std::vector<std::string>& added) {
  // The sum equals the length of the kept text because Install packs records in index order
  // without gaps. Adding "a.rcp" and "bc.rcp" to an empty queue gives a 4-byte table, records of 7
  // and 8 bytes, offsets 0 and 7, and a size of 19.
  size_t oldText = 0;
  for (uint16_t i = 0; i < keep; ++i) {
    oldText += std::strlen(QueueEntry(queue, i)) + 2;
  }
  size_t newText = 0;
  for (const std::string& song : added) {
    newText += song.size() + 2;
  }
  const size_t count = size_t{keep} + added.size();
  const size_t size = 2 * count + oldText + newText;
  if (size > kMaxQueueBytes) {
    return QueueResult::kTooLarge;
  }
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) {
    return QueueResult::kNoMemory;
  }
  uint8_t* text = block.get() + 2 * count;
  // Offsets count from the start of the text area, so the kept entries keep theirs.
  if (keep > 0) {
    std::memcpy(block.get(), queue.queueBlock.get(), 2 * size_t{keep});
    // The old text starts after the old table, so this needs the entry count from before the
    // update below.
    std::memcpy(text, queue.queueBlock.get() + 2 * queue.entryCount, oldText);
  }
  size_t end = oldText;
  uint16_t index = keep;
  for (const std::string& song : added) {
    const auto offset = static_cast<uint16_t>(end);
    std::memcpy(block.get() + 2 * index, &offset, sizeof offset);
    text[end] = 0;  // status byte
    std::memcpy(text + end + 1, song.c_str(), song.size() + 1);
    end += song.size() + 2;
    ++index;
  }
  // Frees the old block, which ends the life of pointers QueueEntry returned earlier. The cursor
  // is left alone.
  queue.queueBlock = std::move(block);
  queue.queueSize = static_cast<uint16_t>(size);
  queue.entryCount = static_cast<uint16_t>(count);
  return QueueResult::kAdded;
}

QueueResult Append(PlayQueue& queue, const std::vector<std::string_view>& names) {
  std::vector<std::string> songs;
  try {
    CollectSongs(names, &songs);
  } catch (const std::bad_alloc&) {
    return QueueResult::kNoMemory;
  }
  if (songs.empty()) {
    return QueueResult::kNothingToAdd;
  }
  return Install(queue, queue.queueBlock ? queue.entryCount : 0, songs);
}

// The queue must not be empty and the cursor must be below entryCount, or QueueEntry returns null
// here. The copy outlives a change of the block, but the next take overwrites it.
const char* Take(PlayQueue& queue) {
  const char* path = QueueEntry(queue, queue.nextIndex);
  std::strncpy(queue.takeBuffer, path, sizeof queue.takeBuffer - 1);
  // strncpy writes no NUL when the path fills the space it is given.
  queue.takeBuffer[sizeof queue.takeBuffer - 1] = '\0';
  ++queue.nextIndex;
  return queue.takeBuffer;
}

bool IsEmpty(const PlayQueue& queue) {
  return !queue.queueBlock || queue.entryCount == 0;
}

}  // namespace

const char* QueueResultMessage(QueueResult result) {
  return result == QueueResult::kTooLarge || result == QueueResult::kNoMemory ? kMsgAllocating
                                                                              : nullptr;
}

const char* QueueEntry(const PlayQueue& queue, uint16_t index) {
  if (IsEmpty(queue) || index >= queue.entryCount) {
    return nullptr;
  }
  const uint8_t* text = queue.queueBlock.get() + 2 * queue.entryCount;
  // The 1 skips the status byte. The pointer leads into the block and holds until the next Install
  // or QueueFree.
  return reinterpret_cast<const char*>(text + OffsetAt(queue.queueBlock.get(), index) + 1);
}

std::vector<std::string> QueueEntries(const PlayQueue& queue) {
  std::vector<std::string> paths;
  for (uint16_t i = 0; !IsEmpty(queue) && i < queue.entryCount; ++i) {
    paths.emplace_back(QueueEntry(queue, i));
  }
  return paths;
}

const char* QueueTakeNext(PlayQueue& queue, bool autoRepeat) {
  if (IsEmpty(queue)) {
    return nullptr;
  }
  // Without repeat the cursor stays at the end, so songs appended later are taken next: with 3
  // entries played and one added, the next call returns entry 3.
  if (queue.nextIndex >= queue.entryCount) {
    if (!autoRepeat) {
      return nullptr;
    }
    queue.nextIndex = 0;
  }
  return Take(queue);
}

const char* QueueSkip(PlayQueue& queue) {
  if (IsEmpty(queue)) {
    return nullptr;
  }
  if (queue.nextIndex >= queue.entryCount) {
    queue.nextIndex = 0;
  }
  return Take(queue);
}

// With 3 entries and entry 1 loaded, the cursor goes 2, 1, 0 and entry 0 is taken; with entry 0
// loaded it goes 1, 0, 2 and entry 2 is taken.
const char* QueuePrevious(PlayQueue& queue) {
  if (IsEmpty(queue)) {
    return nullptr;
  }
  // Twice back: first to the song now loaded, then to the one before it.
  for (int step = 0; step < 2; ++step) {
    queue.nextIndex =
        queue.nextIndex > 0 ? static_cast<uint16_t>(queue.nextIndex - 1) : queue.entryCount - 1;
  }
  if (queue.nextIndex >= queue.entryCount) {
    queue.nextIndex = queue.entryCount - 1;  // the cursor was far past the end
  }
  return Take(queue);
}

QueueResult QueueAddArguments(PlayQueue& queue, std::string_view commandLine) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  while (at < commandLine.size()) {
    const size_t start = commandLine.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) {
      break;
    }
    size_t end = commandLine.find_first_of(" \t", start);
    if (end == std::string_view::npos) {
      end = commandLine.size();
    }
    // The tokens are views into commandLine; CollectSongs makes the copies that the queue is built
    // from.
    tokens.push_back(commandLine.substr(start, end - start));
    at = end;
  }
  return Append(queue, tokens);
}

QueueResult QueueAddFiles(PlayQueue& queue, const std::vector<std::string>& names) {
  return Append(queue, std::vector<std::string_view>(names.begin(), names.end()));
}

DropFollowUp QueueAddDroppedFiles(PlayQueue& queue, const std::vector<std::string>& names,
                                  bool songLoaded, bool playAfterDrop, bool autoRepeat) {
  DropFollowUp follow{QueueAddFiles(queue, names), nullptr, false};
  // Only a drop that added songs loads or plays anything: dropping files that hold no song, or
  // a drop the queue has no room for, leaves the player as it was.
  if (follow.result == QueueResult::kAdded) {
    if (!songLoaded) {
      // The path lies in takeBuffer, so it must be used before the next take. If the cursor stood
      // at the old end, this is the first song just added.
      follow.loadPath = QueueTakeNext(queue, autoRepeat);
    }
    follow.play = playAfterDrop;
  }
  return follow;
}

QueueResult QueueReplace(PlayQueue& queue, const std::vector<std::string>& paths) {
  if (paths.empty()) {
    return QueueResult::kNothingToAdd;
  }
  // Comes after the empty check, so an empty list keeps the old queue. It also resets the cursor,
  // which Install does not do.
  QueueFree(queue);
  std::vector<std::string> songs;
  for (const std::string& path : paths) {
    if (path.size() <= kMaxPathLength) {
      songs.push_back(path);
    }
  }
  return Install(queue, 0, songs);
}

// Clears the block and its counters together, since entryCount guards access to the block.
// takeBuffer is kept, so a path already handed out stays readable.
void QueueFree(PlayQueue& queue) {
  queue.queueBlock.reset();
  queue.queueSize = 0;
  queue.entryCount = 0;
  queue.nextIndex = 0;
}

}  // namespace taktor::player
