// Reading one folder of the directory browser: its subfolders and its regular files. The reading
// runs on a thread of its own and is waited for only so long, so a network volume that no
// longer answers cannot hang the window; nothing in the folder is ever opened (a FIFO or a
// device among its entries is left out, not read).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace taktor::player {

enum class FolderStatus {
  kReadable,
  kDenied,    // permission denied
  kMissing,   // not there, or not a folder
  kNoAnswer,  // the reading did not end within the time limit
};

struct FolderListing {
  FolderStatus status = FolderStatus::kMissing;
  std::vector<std::string> folders;  // names, sorted; "." and ".." and hidden ones left out
  std::vector<std::string> files;    // regular files (also through links), names, sorted
};

// How long the browser waits for a folder before it tells the user the place cannot be read.
inline constexpr uint32_t kFolderAnswerLimitMs = 1500;

using FolderReader = std::function<FolderListing(const std::string& path)>;

// Reads `path` at once, on the calling thread.
FolderListing ReadFolder(const std::string& path);

// Reads `path` with `reader` on a thread of its own, waiting at most `limitMs` on `clock`; a
// reading that does not end in time is left to end by itself, and kNoAnswer comes back.
FolderListing ListFolder(const std::string& path, uint32_t limitMs, platform::Clock& clock,
                         const FolderReader& reader = ReadFolder);

}  // namespace taktor::player
