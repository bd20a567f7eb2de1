/*
 * Integer arithmetic of the fade, rounding down throughout.
 */
#include "engine/render/cut_fade.h"

#include <algorithm>

namespace taktor::render {

// The inner max keeps clamp's bounds in order when `cutUs` is negative.
CutFade::CutFade(int64_t cutUs, int64_t fadeUs)
    : cutUs_(cutUs), fadeUs_(std::clamp<int64_t>(fadeUs, 0, std::max<int64_t>(cutUs, 0))) {}

int64_t CutFade::StepUs(int k) const {
  return StartUs() + fadeUs_ * k / kSteps;
}

uint8_t CutFade::StepLevel(int k) {
  return static_cast<uint8_t>(kFullLevel * (kSteps - std::clamp(k, 0, kSteps)) / kSteps);
}

// Volume 100 at level 63 (step 32) gives 6300 / 127 = 49.
uint8_t CutFade::Scaled(uint8_t value, uint8_t level) {
  return static_cast<uint8_t>((value & 0x7F) * level / kFullLevel);
}

}  // namespace taktor::render
