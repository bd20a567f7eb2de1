/*
 * Splits and joins paths as plain text at '/'; only the lookup for a queue file's song touches the
 * disk. An empty folder is carried through as "no folder", so a bare file name survives being
 * split and joined again.
 */
#include "player/core/browser/folder_paths.h"

#include <filesystem>

namespace taktor::player {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return folder;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SongBesideQueueFile(const std::string& queueFolder, const std::string& song) {
  if (song.empty() || song.front() == '/') {
    return song;
  }
  const std::string beside = JoinPath(queueFolder, song);
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; it counts as no
  // file.
  return std::filesystem::is_regular_file(beside, error) ? beside : song;
}

}  // namespace taktor::player
