// Where the built-in synth finds its SoundFonts. Most songs were written for GS modules, so a
// GS set is preferred where one is installed: Debian's fluid-soundfont-gs (the GS variation
// sounds and drum sets, loaded over a General MIDI SoundFont they complete), then
// musescore-general-soundfont, then a General MIDI SoundFont alone.
#pragma once

#include <string>
#include <vector>

namespace taktor::platform {

struct SoundFontChoice {
  std::vector<std::string> files;  // loaded in this order; empty when there is none
  bool gs = false;                 // the set holds GS variation sounds and drum sets
  std::string missing;             // the file that was asked for and does not exist, if any

  // "/usr/share/sounds/sf2/FluidR3_GS.sf2 over /usr/share/sounds/sf2/TimGM6mb.sf2 (GS)";
  // "none" when there is none.
  std::string Describe() const;
};

// `setting` when it names a file, else $TAKTOR_SOUNDFONT when that does, else the best set
// installed in /usr/share/sounds/sf2, /usr/share/sounds/sf3 and /usr/share/soundfonts. A
// setting or variable that names no file is kept in `missing`.
SoundFontChoice ChooseSoundFonts(const std::string& setting);

// The first file of ChooseSoundFonts(setting) when no GS set is looked for: `setting`, then
// $TAKTOR_SOUNDFONT, then default-GM.sf2, FluidR3_GM.sf2 and TimGM6mb.sf2. "" when there is
// none.
std::string FindSoundFont(const std::string& setting);

}  // namespace taktor::platform
