/*
 * Builds a path from a folder, a prefix and the local time, then counts up until no entry has that
 * name. It only picks the name and leaves creating the file to the caller.
 */
#include "platform/midi/fresh_output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace taktor::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so even a dangling symbolic link counts as a taken name.
  return lstat(path.c_str(), &st) == 0;
}

std::string CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// The folder for the file: the current one when it can take it.
std::string Folder() {
  std::string here = CurrentFolder();
  // "/" is passed over even when it is writable, as it is for root.
  if (!here.empty() && here != "/" && access(here.c_str(), W_OK) == 0) {
    return here;
  }
  std::string music;
  // Relative values are ignored, since they would depend on the current folder.
  if (const char* xdg = std::getenv("XDG_MUSIC_DIR"); xdg != nullptr && xdg[0] == '/') {
    music = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    music = std::string(home) + "/Music";
  } else {
    return here.empty() ? "." : here;
  }
  mkdir(music.c_str(), 0755);  // an error shows when the file is written
  return music;
}

}  // namespace

std::string FreshOutputPath(const std::string& prefix, const std::string& extension) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = Folder() + "/" + prefix + "-" + stamp;
  std::string path = base + extension;
  // The first clash gives "-2" before the extension, the next "-3".
  for (int n = 2; Exists(path); ++n) {
    path = base + "-" + std::to_string(n) + extension;
  }
  return path;
}

}  // namespace taktor::platform
