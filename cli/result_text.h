// Short texts for the engine's result codes, for one-line error reports.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::cli {

std::string ResultText(int16_t code);

}  // namespace taktor::cli
