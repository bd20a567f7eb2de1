// The fade before the cut of an export: the channel volumes (CC 7) fall to silence over the last
// `fadeUs` of output time before `cutUs`, in kSteps even steps. A step's level scales every
// channel's volume as the song last set it; the song's own volume messages inside the fade go
// out scaled by the level in force.
#pragma once

#include <cstdint>

#include "engine/render/offline_render.h"

namespace taktor::render {

// True when the render was cut at its time bound (OfflineOptions::maxUs), which the fade leads up
// to; a cut at another bound (ticks, messages, the end of a part of the song) has no fade.
inline bool CutAtTime(const OfflineResult& result, const OfflineOptions& options) {
  return result.cut && result.end.timeUs >= options.maxUs;
}

class CutFade {
 public:
  static constexpr int kSteps = 64;
  static constexpr uint8_t kFullLevel = 127;

  // No fade when `fadeUs` is 0 or negative; a fade longer than the output starts at its start.
  CutFade(int64_t cutUs, int64_t fadeUs);

  bool On() const { return fadeUs_ > 0; }
  // Output time from which the volumes may change.
  int64_t StartUs() const { return cutUs_ - fadeUs_; }
  // Output time of step `k` (1 to kSteps; kSteps is the cut).
  int64_t StepUs(int k) const;
  // The level of step `k` (of kFullLevel; 0 at the cut).
  static uint8_t StepLevel(int k);
  // A volume `value` at `level`.
  static uint8_t Scaled(uint8_t value, uint8_t level);

 private:
  int64_t cutUs_;
  int64_t fadeUs_;
};

}  // namespace taktor::render
