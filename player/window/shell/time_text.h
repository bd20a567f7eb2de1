// The texts of the status strip's time and measure fields.
#pragma once

#include <cstdint>
#include <string>

namespace taktor::window {

// "MM:SS-MM:SS" of the elapsed and total time, each minute field two places wide with a leading
// blank and counted modulo 100 (59 999 ms gives " 0:59", 100 minutes "0:00").
std::string TimeText(uint32_t elapsedMs, uint32_t totalMs);

// The measure right-aligned in five places, or the empty text for measure 0.
std::string MeasureText(uint16_t measure);

}  // namespace taktor::window
