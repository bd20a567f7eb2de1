/*
 * Each stereo frame is scaled by one gain that persists between calls, so successive buffers of a
 * stream join smoothly.
 */
#include "platform/audio/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace taktor::platform {

PeakLimiter::PeakLimiter(double sampleRate, float ceiling, double releaseSeconds)
    : ceiling_(ceiling),
      release_(static_cast<float>(1.0 - std::exp(-1.0 / (releaseSeconds * sampleRate)))) {}

void PeakLimiter::Process(float* samples, size_t frames) {
  for (size_t i = 0; i < frames; ++i) {
    float& left = samples[2 * i];
    float& right = samples[2 * i + 1];
    const float peak = std::max(std::fabs(left), std::fabs(right));
    // At gain 1 and ceiling 0.97, a peak of 1.94 sets the gain to 0.5.
    if (peak * gain_ > ceiling_) {
      gain_ = ceiling_ / peak;
    }
    left *= gain_;
    right *= gain_;
    if (gain_ < 1.0f) {
      ++limited_;
      // Recovery follows the scaling, so it first affects the next frame; the steps shrink as the
      // gain nears 1.
      gain_ = std::min(1.0f, gain_ + (1.0f - gain_) * release_);
    }
  }
}

void PeakLimiter::ProcessTo16(float* samples, int16_t* out, size_t frames) {
  Process(samples, frames);
  for (size_t i = 0; i < 2 * frames; ++i) {
    const float scaled = std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f;
    out[i] = static_cast<int16_t>(std::lrint(scaled));
  }
}

}  // namespace taktor::platform
