/*
 * Formats times, cut to whole seconds, and measure numbers as padded text for fields of steady
 * width.
 */
#include "player/window/shell/time_text.h"

#include <cstdio>

namespace taktor::window {

std::string TimeText(uint32_t elapsedMs, uint32_t totalMs) {
  const uint32_t elapsed = elapsedMs / 1000;
  const uint32_t total = totalMs / 1000;
  char text[32];
  // An elapsed time of 125 999 ms is cut to 125 s and gives " 2:05".
  std::snprintf(text, sizeof text, "%2u:%02u-%2u:%02u", (elapsed / 60) % 100, elapsed % 60,
                (total / 60) % 100, total % 60);
  return text;
}

std::string MeasureText(uint16_t measure) {
  if (measure == 0) return {};
  char text[8];
  std::snprintf(text, sizeof text, "%5u", unsigned{measure});
  return text;
}

}  // namespace taktor::window
