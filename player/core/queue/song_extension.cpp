/*
 * Finds a path's extension as a view into the caller's text, dot included, and compares it with
 * the song extensions.
 */
#include "player/core/queue/song_extension.h"

#include <strings.h>

namespace taktor::player {

std::string_view PathExtension(std::string_view path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  std::string_view ext = path.substr(dot);
  // The limit counts the dot: "a.rcp" passes, "a.rcpx" does not. In "a.b/c" the dot belongs to a
  // folder.
  if (ext.size() > 4 || ext.find_first_of("/\\") != std::string_view::npos) {
    return {};
  }
  return ext;
}

bool HasExtension(std::string_view path, std::string_view extension) {
  const std::string_view ext = PathExtension(path);
  return !ext.empty() && ext.size() == extension.size() &&
         strncasecmp(ext.data(), extension.data(), ext.size()) == 0;
}

bool IsSongFileName(std::string_view path) {
  for (std::string_view extension : kSongExtensions) {
    if (HasExtension(path, extension)) {
      return true;
    }
  }
  return false;
}

}  // namespace taktor::player
