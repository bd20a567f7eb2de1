#include "cli/queue_files.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli/result_text.h"
#include "cli/terminal_text.h"
#include "platform/regular_file.h"
#include "player/core/queue/play_queue.h"
#include "player/core/queue/queue_file.h"
#include "player/core/queue/song_extension.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

// A queue file lists songs only: each queue file it names is skipped, and said so.
void ReportNestedQueueFiles(const std::string& list) {
  std::string text;
  platform::FileRefusal refusal;
  if (!platform::ReadRegularFile(list.c_str(), player::kQueueFileMostBytes, &text, &refusal)) {
    return;  // it was read a moment ago; one that changed since is not looked into again
  }
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // the marker line
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    line = player::WithoutTrailingBlanks(line);
    if (!line.empty() && line[0] != '*' && player::HasExtension(line, player::kQueueExtension)) {
      std::fprintf(stderr, "%s: skipped %s: a queue file cannot list queue files\n",
                   DisplayPath(list).c_str(), DisplayPath(line).c_str());
    }
  }
}

// A relative path of a queue file names the song beside the queue file when one is there, so a
// list plays from any folder; otherwise it is taken from the current folder, as the player
// takes it.
void ResolveBesideQueueFile(const std::string& list, std::vector<std::string>::iterator first,
                            std::vector<std::string>::iterator last) {
  const std::filesystem::path folder = std::filesystem::path(list).parent_path();
  if (folder.empty()) {
    return;  // the list is in the current folder: both readings agree
  }
  for (auto it = first; it != last; ++it) {
    const std::filesystem::path song(*it);
    std::error_code error;
    if (song.is_relative() && std::filesystem::is_regular_file(folder / song, error)) {
      *it = (folder / song).string();
    }
  }
}

}  // namespace

std::vector<std::string> ExpandFiles(const std::vector<std::string>& files, bool* failed) {
  std::vector<std::string> songs;
  for (const std::string& f : files) {
    if (player::HasExtension(f, player::kQueueExtension)) {
      const size_t before = songs.size();
      platform::FileRefusal refusal;
      if (player::ReadQueueFileSongs(f, &songs, player::TrailingBlanks::kIgnore, &refusal)) {
        ResolveBesideQueueFile(f, songs.begin() + static_cast<std::ptrdiff_t>(before), songs.end());
        ReportNestedQueueFiles(f);
        if (songs.size() == before) {
          std::fprintf(stderr, "%s: the queue file lists no songs\n", DisplayPath(f).c_str());
        }
      } else {
        // A file that cannot be read says why its first open failed; one that was read lacks
        // the marker line.
        std::string reason =
            std::string("not a queue file: its first line does not begin with \"") +
            player::kQueueFileMarker + "\"";
        if (refusal.kind == platform::FileRefusal::kCannotOpen) {
          reason = ResultText(ERR_FILE_OPEN) + ": " + std::strerror(refusal.error);
        } else if (refusal) {
          reason = "the queue file " + platform::RefusalText(refusal);
        }
        std::fprintf(stderr, "%s: refused: %s\n", DisplayPath(f).c_str(), reason.c_str());
        *failed = true;
      }
    } else if (f.size() >= player::kPathBufferSize) {
      std::fprintf(stderr, "%s: refused: the path is longer than %zu bytes\n",
                   DisplayPath(f).c_str(), player::kPathBufferSize - 1);
      *failed = true;
    } else {
      songs.push_back(f);  // the loader tells what is not a song
    }
  }
  return songs;
}

}  // namespace taktor::cli
