// The limiter of rendered sound: quiet sound passes untouched, no sample goes above the ceiling,
// the gain comes back after a peak, and both channels share the gain.
#include "platform/audio/peak_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace taktor::platform {
namespace {

constexpr double kRate = 44100;

// `frames` of a stereo sine at `amplitude` (left) and half of it (right).
std::vector<float> Sine(double amplitude, size_t frames, double hz = 441) {
  std::vector<float> s(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate);
    s[2 * i] = static_cast<float>(v);
    s[2 * i + 1] = static_cast<float>(v / 2);
  }
  return s;
}

float Peak(const std::vector<float>& s, size_t from = 0) {
  float peak = 0;
  for (size_t i = from; i < s.size(); ++i) {
    peak = std::max(peak, std::fabs(s[i]));
  }
  return peak;
}

TEST(PeakLimiter, NothingGoesAboveTheCeilingAndQuietSoundIsUntouched) {
  struct Case {
    const char* what;
    double amplitude;
    bool limited;
  };
  const Case cases[] = {{"quiet", 0.5, false},
                        {"at the ceiling", 0.97, false},
                        {"over full scale", 1.6, true},
                        {"far over", 8.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeakLimiter limiter(kRate);
    const std::vector<float> in = Sine(c.amplitude, 4410);
    std::vector<float> out = in;
    limiter.Process(out.data(), 4410);
    EXPECT_LE(Peak(out), 0.97f + 1e-6f);
    EXPECT_EQ(limiter.LimitedFrames() > 0, c.limited);
    if (!c.limited) {
      EXPECT_EQ(out, in);
    }
    for (size_t i = 0; i < out.size(); i += 2) {
      // One gain for both channels: the right stays half the left.
      ASSERT_NEAR(out[i + 1], out[i] / 2, 1e-6f) << "frame " << i / 2;
    }
  }
}

TEST(PeakLimiter, GainComesBackAfterAPeakAndSixteenBitsNeverClip) {
  PeakLimiter limiter(kRate, 0.97f, 0.1);
  std::vector<float> loud = Sine(2.0, 441);
  std::vector<int16_t> stored(loud.size());
  limiter.ProcessTo16(loud.data(), stored.data(), 441);
  for (int16_t s : stored) {
    ASSERT_LT(std::abs(static_cast<int>(s)), 32767 * 0.97 + 1);
  }
  EXPECT_LT(limiter.Gain(), 0.6f);
  std::vector<float> quiet = Sine(0.1, 44100);
  limiter.Process(quiet.data(), 44100);
  EXPECT_GT(limiter.Gain(), 0.99f) << "a second later the gain is back";
  EXPECT_NEAR(Peak(quiet, quiet.size() / 2), 0.1f, 0.002f);
}

}  // namespace
}  // namespace taktor::platform
