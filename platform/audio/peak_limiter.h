// A peak limiter for rendered sound: samples at or below the ceiling pass unchanged; a louder
// peak turns the gain down at once, just enough for that frame to sit at the ceiling (so no
// sample ever goes above it, and none is clipped when stored as 16 bits), and the gain comes back
// over the release time. Left and right share one gain, so the stereo picture stays.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taktor::platform {

class PeakLimiter {
 public:
  // `ceiling` in full scale (1.0); `releaseSeconds` for the gain to come back most of the way.
  PeakLimiter(double sampleRate, float ceiling = 0.97f, double releaseSeconds = 0.1);

  // Limits `frames` interleaved stereo frames in place.
  void Process(float* interleavedStereo, size_t frames);
  // Limits and stores as 16-bit samples (full scale 32767).
  void ProcessTo16(float* interleavedStereo, int16_t* out, size_t frames);

  float Gain() const { return gain_; }
  // Frames whose gain was below 1.
  uint64_t LimitedFrames() const { return limited_; }

 private:
  float ceiling_;
  float release_;  // the share of the gap to 1 that the gain closes per frame
  float gain_ = 1.0f;
  uint64_t limited_ = 0;
};

}  // namespace taktor::platform
