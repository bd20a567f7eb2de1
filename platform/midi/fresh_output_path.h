// Where an output goes that the user did not name (the MIDI Recorder's recording, the built-in
// synth's WAV file when there is no audio output): a new file, never one that is there already.
#pragma once

#include <string>

namespace taktor::platform {

// PREFIX-YYYYMMDD-HHMMSS.EXTENSION (local time; "-2", "-3", ... added while that name is taken)
// in the current folder, or in $XDG_MUSIC_DIR (else ~/Music, made when missing) when the current
// folder is / or cannot be written. `extension` includes its dot.
std::string FreshOutputPath(const std::string& prefix, const std::string& extension);

}  // namespace taktor::platform
