// Where the built-in synth finds its General MIDI SoundFont.
#pragma once

#include <string>

namespace taktor::platform {

// The first existing file of: `setting` (when not empty), $TAKTOR_SOUNDFONT, then
// default-GM.sf2, FluidR3_GM.sf2 and TimGM6mb.sf2 in /usr/share/sounds/sf2 and then in
// /usr/share/soundfonts. "" when there is none.
std::string FindSoundFont(const std::string& setting);

}  // namespace taktor::platform
