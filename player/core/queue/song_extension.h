// The extension rule that tells song files (".rcp", and the stored forms' own extensions) from
// queue files (".rcq").
#pragma once

#include <string_view>

namespace taktor::player {

inline constexpr std::string_view kSongExtension = ".rcp";
inline constexpr std::string_view kQueueExtension = ".rcq";
// Every extension song files are stored under: RCP files (18 or 36 tracks) as ".rcp" or ".r36",
// RCP3.0 files as ".g36" or ".g18". Which form a file holds its signature tells, not its name.
inline constexpr std::string_view kSongExtensions[] = {kSongExtension, ".r36", ".g36", ".g18"};

// The text from the last '.' to the end, when no folder separator ('/', or '\' as in queue files
// written on the old system) follows that '.' and it is at most 4 characters long; otherwise
// empty (the path has no extension).
std::string_view PathExtension(std::string_view path);

// True when the path's extension is `extension`, compared without regard to case.
bool HasExtension(std::string_view path, std::string_view extension);
// True when the path's extension is one of kSongExtensions, compared without regard to case.
bool IsSongFileName(std::string_view path);

}  // namespace taktor::player
