// The extension rule that tells song files (".rcp") from queue files (".rcq").
#pragma once

#include <string_view>

namespace taktor::player {

inline constexpr std::string_view kSongExtension = ".rcp";
inline constexpr std::string_view kQueueExtension = ".rcq";

// The text from the last '.' to the end, when no folder separator ('/', or '\' as in queue files
// written on the old system) follows that '.' and it is at most 4 characters long; otherwise
// empty (the path has no extension).
std::string_view PathExtension(std::string_view path);

// True when the path's extension is `extension`, compared without regard to case.
bool HasExtension(std::string_view path, std::string_view extension);

}  // namespace taktor::player
