/*
 * Picks SoundFont files by testing paths on disk: a requested file wins, then installed ones in a
 * fixed order of preference. Wanted settles the request and FirstInstalled searches the folders;
 * both public functions build on these two. No result is cached, so each call looks at the disk
 * again.
 */
#include "platform/audio/soundfont.h"

#include <sys/stat.h>

#include <cstdlib>

namespace taktor::platform {
namespace {

const char* const kFolders[] = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3",
                                "/usr/share/soundfonts"};
const char* const kGmNames[] = {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"};
// The General MIDI SoundFonts the GS set of fluid-soundfont-gs completes, its own first.
const char* const kGsBaseNames[] = {"FluidR3_GM.sf2", "default-GM.sf2", "TimGM6mb.sf2"};
const char* const kGsExtras = "FluidR3_GS.sf2";
const char* const kFullGsNames[] = {"MuseScore_General.sf3", "MuseScore_General.sf2"};

bool IsFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Installed(const char* name) {
  for (const char* folder : kFolders) {
    std::string path = std::string(folder) + "/" + name;
    if (IsFile(path)) {
      return path;
    }
  }
  return "";
}

template <size_t N>
std::string FirstInstalled(const char* const (&names)[N]) {
  // Name order outranks folder order: the first name in the last folder beats the second name in
  // the first.
  for (const char* name : names) {
    if (std::string path = Installed(name); !path.empty()) {
      return path;
    }
  }
  return "";
}

// The file asked for: the setting, else the variable; "" when neither is set. A name that is
// not a file goes to `missing`.
std::string Wanted(const std::string& setting, std::string* missing) {
  const char* variable = std::getenv("TAKTOR_SOUNDFONT");
  for (const std::string& wanted : {setting, std::string(variable ? variable : "")}) {
    if (wanted.empty()) {
      continue;
    }
    if (IsFile(wanted)) {
      return wanted;
    }
    // The first bad name is kept, so the setting's is not replaced by the variable's; it stays
    // even when the variable then supplies a file.
    if (missing->empty()) {
      *missing = wanted;
    }
  }
  return "";
}

}  // namespace

std::string SoundFontChoice::Describe() const {
  if (files.empty()) {
    return "none";
  }
  std::string text = files.back();
  // Testing before decrementing keeps the unsigned index from wrapping; files {a, b} give "b over
  // a".
  for (size_t i = files.size() - 1; i-- > 0;) {
    text += " over " + files[i];
  }
  return gs ? text + " (GS)" : text;
}

SoundFontChoice ChooseSoundFonts(const std::string& setting) {
  SoundFontChoice choice;
  if (std::string wanted = Wanted(setting, &choice.missing); !wanted.empty()) {
    choice.files = {wanted};
    return choice;
  }
  // Extras without a base are passed over, and the search goes on to the full sets.
  if (std::string extras = Installed(kGsExtras); !extras.empty()) {
    if (std::string base = FirstInstalled(kGsBaseNames); !base.empty()) {
      // The base comes first because presets are taken from the last loaded file that has them.
      choice.files = {base, extras};
      choice.gs = true;
      return choice;
    }
  }
  if (std::string full = FirstInstalled(kFullGsNames); !full.empty()) {
    choice.files = {full};
    choice.gs = true;
    return choice;
  }
  if (std::string gm = FirstInstalled(kGmNames); !gm.empty()) {
    choice.files = {gm};
  }
  return choice;
}

std::string FindSoundFont(const std::string& setting) {
  std::string missing;
  if (std::string wanted = Wanted(setting, &missing); !wanted.empty()) {
    return wanted;
  }
  return FirstInstalled(kGmNames);
}

}  // namespace taktor::platform
