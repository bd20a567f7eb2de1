/*
 * Picks the synth's SoundFont by testing candidate paths in order of preference.
 */
#include "platform/devices/soundfont.h"

#include <sys/stat.h>

#include <cstdlib>

namespace taktor::platform {
namespace {
bool IsFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string FindSoundFont(const std::string& setting) {
  // A setting that names no regular file is passed over silently, and the search goes on.
  if (IsFile(setting)) return setting;
  if (const char* env = std::getenv("TAKTOR_SOUNDFONT"); env && IsFile(env)) return env;
  static const char* const kFolders[] = {"/usr/share/sounds/sf2", "/usr/share/soundfonts"};
  static const char* const kNames[] = {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"};
  for (const char* folder : kFolders) {
    for (const char* name : kNames) {
      std::string path = std::string(folder) + "/" + name;
      if (IsFile(path)) return path;
    }
  }
  return "";
}

}  // namespace taktor::platform
