// Short texts for the engine's result codes, for one-line error reports of both front ends.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::player {

std::string ResultText(int16_t code);

// Why the engine refused to load `path`: ResultText, and for a file that cannot be opened also
// the system's reason ("cannot open the file: No such file or directory").
std::string LoadRefusalText(const std::string& path, int16_t code);

}  // namespace taktor::player
