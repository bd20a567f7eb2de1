// "-" as a song: standard input, read once into a temporary file that the engine loads like any
// other song and that is removed when the program ends (also by a terminating signal).
#pragma once

#include <string>

namespace taktor::cli {

// The temporary file holding standard input (read at the first call); "" with a message on
// stderr when it cannot be made.
std::string StdinSongPath();

}  // namespace taktor::cli
