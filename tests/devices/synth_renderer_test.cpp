// The built-in synth's sound: a held A4 sounds at 440 Hz, pitch bend moves it, and the reset
// messages a sound module must obey silence it or bring the pitch back.
#include "platform/audio/synth_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/soundfont.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr double kRate = 44100;
constexpr double kA4 = 440.0;
const double kSemitone = std::pow(2.0, 1.0 / 12.0);

// Mono samples (left + right) of `seconds` of output.
std::vector<double> RenderMono(SynthRenderer& synth, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> stereo(frames * 2);
  synth.Render(stereo.data(), frames);
  std::vector<double> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    mono[i] = stereo[2 * i] + stereo[2 * i + 1];
  }
  return mono;
}

// Power of `frequency` in the samples (Goertzel, Hann window).
double PowerAt(const std::vector<double>& x, double frequency) {
  const double pi = std::acos(-1.0);
  const double coeff = 2 * std::cos(2 * pi * frequency / kRate);
  double s1 = 0, s2 = 0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / (n - 1));
    const double s = x[i] * w + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

double Peak(const std::vector<double>& x) {
  double peak = 0;
  for (double v : x) {
    peak = std::max(peak, std::abs(v));
  }
  return peak;
}

// The note's pitch dominates: its power beats the semitones on either side and the octave
// below many times over.
void ExpectPitch(const std::vector<double>& x, double frequency) {
  const double at = PowerAt(x, frequency);
  for (double other : {frequency / kSemitone, frequency * kSemitone, frequency / 2}) {
    EXPECT_GT(at, 20 * PowerAt(x, other)) << frequency << " Hz against " << other << " Hz";
  }
}

// Seconds of rendering until a 50 ms stretch stays within dither of zero; -1 if `limit` passes.
double SecondsUntilSilent(SynthRenderer& synth, double limit) {
  for (double t = 0; t < limit; t += 0.05) {
    if (Peak(RenderMono(synth, 0.05)) <= 4) {
      return t;
    }
  }
  return -1;
}

class SynthRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string soundfont = FindSoundFont("");
    ASSERT_FALSE(soundfont.empty()) << "no SoundFont found (the install step installs one)";
    ASSERT_TRUE(synth_.Open(soundfont, kRate)) << synth_.Error();
  }
  void Send(const Bytes& msg) { synth_.Send(msg.data(), msg.size()); }
  // Strikes A4 on channel 0 with a flute (program 74, a plain tone that holds as long as the key)
  // and returns the sound after the attack.
  std::vector<double> HoldA4() {
    Send({0xC0, 73});
    Send({0x90, 69, 100});
    RenderMono(synth_, 0.1);
    return RenderMono(synth_, 0.5);
  }

  SynthRenderer synth_;
};

TEST_F(SynthRendererTest, HeldA4SoundsAt440Hz) {
  EXPECT_LE(Peak(RenderMono(synth_, 0.1)), 4) << "silent before any note";
  const std::vector<double> sound = HoldA4();
  EXPECT_GT(Peak(sound), 1000);
  ExpectPitch(sound, kA4);
}

TEST_F(SynthRendererTest, PitchBendMovesThePitchByItsRange) {
  HoldA4();
  Send({0xE0, 0x7F, 0x7F});  // full bend up: two semitones by default
  RenderMono(synth_, 0.05);
  ExpectPitch(RenderMono(synth_, 0.5), kA4 * kSemitone * kSemitone);
}

struct SilenceCase {
  const char* name;
  Bytes message;
  double within;  // seconds
};

class SynthSilences : public SynthRendererTest,
                      public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SynthSilences, HeldNoteDecaysToSilence) {
  HoldA4();
  ASSERT_GT(Peak(RenderMono(synth_, 0.05)), 1000);
  Send(GetParam().message);
  const double t = SecondsUntilSilent(synth_, GetParam().within);
  EXPECT_GE(t, 0) << "still sounding after " << GetParam().within << " s";
}

const SilenceCase kSilenceCases[] = {
    {"AllNotesOff", {0xB0, 0x7B, 0x00}, 3.0},
    {"AllSoundOff", {0xB0, 0x78, 0x00}, 3.0},
    {"NoteOffVelocityZero", {0x90, 69, 0x00}, 3.0},
    {"GsReset", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, 3.0},
    {"GmSystemOn", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 3.0},
    {"SystemReset", {0xFF}, 3.0},
};
INSTANTIATE_TEST_SUITE_P(Resets, SynthSilences, ::testing::ValuesIn(kSilenceCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SynthRendererTest, AllSoundOffCutsFasterThanAllNotesOff) {
  // All notes off lets the flute's release run; all sound off stops the voices at once, so only
  // the effects' tail remains.
  HoldA4();
  Send({0xB0, 0x7B, 0x00});
  const double notesOff = SecondsUntilSilent(synth_, 5.0);
  HoldA4();
  Send({0xB0, 0x78, 0x00});
  const double soundOff = SecondsUntilSilent(synth_, 5.0);
  ASSERT_GE(notesOff, 0);
  ASSERT_GE(soundOff, 0);
  EXPECT_LE(soundOff, notesOff);
}

struct ControllerResetCase {
  const char* name;
  Bytes message;
};

class SynthControllerResets : public SynthRendererTest,
                              public ::testing::WithParamInterface<ControllerResetCase> {};

TEST_P(SynthControllerResets, BringPitchBendBackToCentre) {
  Send({0xC0, 73});
  Send({0xE0, 0x7F, 0x7F});
  Send(GetParam().message);
  Send({0xC0, 73});  // a full reset made it a piano again
  Send({0x90, 69, 100});
  RenderMono(synth_, 0.1);
  ExpectPitch(RenderMono(synth_, 0.5), kA4);
}

const ControllerResetCase kControllerResetCases[] = {
    {"ResetAllControllers", {0xB0, 0x79, 0x00}},
    {"GsReset", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
    {"GmSystemOn", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
};
INSTANTIATE_TEST_SUITE_P(Resets, SynthControllerResets, ::testing::ValuesIn(kControllerResetCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SynthRenderer, RefusesAMissingSoundFontAndRendersSilence) {
  SynthRenderer synth;
  EXPECT_FALSE(synth.Open("/nonexistent/none.sf2", kRate));
  EXPECT_FALSE(synth.Error().empty());
  EXPECT_FALSE(synth.IsOpen());
  std::vector<int16_t> out(256, 123);
  synth.Render(out.data(), 128);
  EXPECT_EQ(out, std::vector<int16_t>(256, 0));
}

}  // namespace
}  // namespace taktor::platform
