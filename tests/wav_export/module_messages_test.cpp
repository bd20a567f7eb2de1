// The exclusive messages of GS and General MIDI modules that songs send reach the built-in
// synth's sound, measured in the .wav export: each message's render is compared with a render
// that gets the same sound another way (a drum note on channel 10, a lower gain, a plain
// controller), and with the render without the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/engine_session.h"
#include "engine/render/wav_export.h"
#include "platform/audio/soundfont.h"
#include "tests/wav_export/wav_render.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

constexpr int kTimebase = 48;
constexpr int kTempo = 125;  // 10 ms a tick
constexpr uint8_t kSnare = 38;
constexpr uint8_t kChannel = 2;  // the part the messages address, but for the rhythm part
constexpr uint8_t kCheck = 0x83, kSum = 0x84;  // the user exclusive's checksum placeholders

// A GS data set to one address, checksum filled in by the song's placeholders.
std::vector<uint8_t> GsSet(uint32_t address, uint8_t value) {
  return {0x41,
          0x10,
          0x42,
          0x12,
          kCheck,
          static_cast<uint8_t>(address >> 16),
          static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address),
          value,
          kSum,
          0xF7};
}
// A GS part parameter of the part that receives on `channel`.
std::vector<uint8_t> GsPart(uint8_t channel, uint8_t offset, uint8_t value) {
  const int block = channel == 9 ? 0 : channel < 9 ? channel + 1 : channel;
  return GsSet(0x401000u | static_cast<uint32_t>(block) << 8 | offset, value);
}
std::vector<uint8_t> MasterVolume(int value) {
  return {
      0x7F, 0x7F, 0x04, 0x01, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7),
      0xF7};
}
const std::vector<uint8_t> kGsReset = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// One short song: the exclusives (as user exclusive entries, sent in order at the start), the
// controllers, then a note of half a second on `channel`.
struct Take {
  uint8_t channel = kChannel;
  uint8_t key = 60;
  std::vector<std::vector<uint8_t>> exclusives;
  std::vector<std::pair<uint8_t, uint8_t>> controllers;
  double gainDb = 0;
};

class ModuleMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    soundfont_ = platform::FindSoundFont("");
    ASSERT_FALSE(soundfont_.empty()) << "no SoundFont found (the install step installs one)";
    char pattern[] = "/tmp/taktor-module-messages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", folder_.c_str(), 1);
    session_ = std::make_unique<cli::EngineSession>();
    ASSERT_TRUE(session_->IsOpen());
  }
  void TearDown() override {
    session_.reset();
    unsetenv("TAKTOR_CONFIG_DIR");
    if (!folder_.empty()) {
      std::filesystem::remove_all(folder_);
    }
  }

  std::vector<int16_t> Render(const Take& take) {
    SongBuilder song;
    song.Timebase(kTimebase).Tempo(kTempo);
    std::vector<Event> events;
    for (size_t i = 0; i < take.exclusives.size(); ++i) {
      song.UserExclusive(static_cast<int>(i), take.exclusives[i]);
      events.push_back(Cmd(static_cast<uint8_t>(0x90 + i), 0, 0, 0));
    }
    for (const auto& [controller, value] : take.controllers) {
      events.push_back(ControlChange(controller, value));
    }
    events.push_back(Note(0, 2, 0, 0));
    events.push_back(Note(take.key, 50, 50, 100));
    song.Track(0).Channel(take.channel).Events(events);
    render::WavOptions wav;
    wav.soundfont = soundfont_;
    wav.synth.gainDb = take.gainDb;
    return RenderWav(song, folder_, wav);
  }

  std::string soundfont_;
  std::string folder_;
  std::unique_ptr<cli::EngineSession> session_;
};

// The largest difference of two renders, the shorter one taken as silent beyond its end.
int Difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  int most = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int x = i < a.size() ? a[i] : 0;
    const int y = i < b.size() ? b[i] : 0;
    most = std::max(most, std::abs(x - y));
  }
  return most;
}

double Energy(const std::vector<int16_t>& s, size_t fromFrame) {
  double sum = 0;
  for (size_t i = 2 * fromFrame; i < s.size(); ++i) {
    sum += double(s[i]) * s[i];
  }
  return sum;
}

TEST_F(ModuleMessagesTest, EachMessageSoundsAsTheModuleWouldPlayIt) {
  const Take plainSnare{.channel = 10, .key = kSnare};
  const Take chorused{.controllers = {{93, 127}}};
  struct Case {
    const char* name;
    Take with;    // the message
    Take sameAs;  // the same sound reached another way
    Take unlike;  // what the message changes
  };
  const double halfDb = 20 * std::log10(8192.0 / 16383.0);
  const double gsHalfDb = 20 * std::log10(64.0 / 127.0);
  const std::vector<Case> cases = {
      {"rhythm part: part 11 plays the drum set",
       {.channel = 10, .key = kSnare, .exclusives = {GsPart(10, 0x15, 1)}},
       {.channel = 9, .key = kSnare},
       plainSnare},
      {"rhythm part off again: part 11 plays its instrument",
       {.channel = 10, .key = kSnare, .exclusives = {GsPart(10, 0x15, 1), GsPart(10, 0x15, 0)}},
       plainSnare,
       {.channel = 9, .key = kSnare}},
      {"GS reset: part 11 back to its instrument",
       {.channel = 10, .key = kSnare, .exclusives = {GsPart(10, 0x15, 2), kGsReset}},
       plainSnare,
       {.channel = 9, .key = kSnare}},
      {"universal master volume at half",
       {.exclusives = {MasterVolume(8192)}},
       {.gainDb = halfDb},
       {}},
      {"GS master volume 64", {.exclusives = {GsSet(0x400004, 64)}}, {.gainDb = gsHalfDb}, {}},
      {"GS reset restores the master volume",
       {.exclusives = {GsSet(0x400004, 10), kGsReset}},
       {},
       {.gainDb = -20}},
      {"GS chorus level 0: no chorus",
       {.exclusives = {GsSet(0x40013A, 0)}, .controllers = {{93, 127}}},
       {.controllers = {{93, 0}}},
       chorused},
      {"GS part level as controller 7",
       {.exclusives = {GsPart(kChannel, 0x19, 40)}},
       {.controllers = {{7, 40}}},
       {}},
      {"GS part pan as controller 10",
       {.exclusives = {GsPart(kChannel, 0x1C, 127)}},
       {.controllers = {{10, 127}}},
       {}},
      {"a data set with a wrong checksum is ignored",
       {.exclusives = {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x00, 0x01, 0xF7}}},
       {},
       {.gainDb = -60}},
  };
  constexpr int kSame = 2;  // rounding of the float mix
  constexpr int kAudible = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> with = Render(c.with);
    ASSERT_FALSE(with.empty());
    EXPECT_LE(Difference(with, Render(c.sameAs)), kSame);
    EXPECT_GT(Difference(with, Render(c.unlike)), kAudible);
  }
}

TEST_F(ModuleMessagesTest, ReverbAndChorusTypesAndLevelsChangeTheEffect) {
  // After a claves hit has died away (within a tenth of a second) what is left is the reverb's:
  // a small room holds less of it than the module's default hall, a plate more; the reverb
  // level turns it down and up.
  const size_t afterHit = static_cast<size_t>(0.1 * 44100);
  const Take claves{.channel = 9, .key = 75};
  auto tail = [&](std::vector<std::vector<uint8_t>> exclusives) {
    Take take = claves;
    take.exclusives = std::move(exclusives);
    return Energy(Render(take), afterHit);
  };
  const double hall = tail({});
  ASSERT_GT(hall, 0);
  EXPECT_EQ(tail({GsSet(0x400130, 4)}), hall) << "Hall 2 is the default";
  EXPECT_LT(tail({GsSet(0x400130, 0)}), hall * 0.8) << "Room 1";
  EXPECT_GT(tail({GsSet(0x400130, 5)}), hall * 1.2) << "Plate";
  EXPECT_LT(tail({GsSet(0x400133, 0)}), hall * 0.2) << "reverb level 0";
  EXPECT_GT(tail({GsSet(0x400133, 127)}), hall * 1.1) << "reverb level 127";
  EXPECT_NEAR(tail({GsSet(0x400133, 0), kGsReset}), hall, hall * 0.01) << "reset to the default";
  // Each chorus type sounds unlike the others.
  const uint8_t macros[] = {0, 2, 5, 6};
  std::vector<std::vector<int16_t>> chorused;
  for (uint8_t macro : macros) {
    chorused.push_back(
        Render({.exclusives = {GsSet(0x400138, macro)}, .controllers = {{93, 127}}}));
  }
  for (size_t i = 0; i < chorused.size(); ++i) {
    for (size_t j = i + 1; j < chorused.size(); ++j) {
      EXPECT_GT(Difference(chorused[i], chorused[j]), 100)
          << "chorus types " << int(macros[i]) << " and " << int(macros[j]);
    }
  }
}

}  // namespace
}  // namespace taktor::test
