// Test fixture for playback: the engine opened through its exports on a manual clock and timer,
// recording MIDI devices, a notification recorder as the window, and an empty configuration
// folder so that no INI file of the machine leaks in.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/notify_recorder.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {

constexpr uint16_t kClient = 0x5A5A;
constexpr uint16_t kPropSongTempo = PROP_SONG_TEMPO;
constexpr uint16_t kPropResetMaskA = PROP_RESET_MASK_A;
constexpr uint16_t kPropResetMaskB = PROP_RESET_MASK_B;
constexpr uint16_t kPropOptions = PROP_OPTION_MASK;
constexpr int kDeviceCount = 4;

// The tick length the engine uses for a relative tempo (64 = the song's own tempo).
inline uint32_t UsPerTick(int ratio, int tempo, int timebase) {
  uint32_t product = static_cast<uint16_t>(ratio * tempo);
  if (product <= 512) {
    product = 512;
  }
  return 3840000000u / (product * static_cast<uint32_t>(timebase));
}

class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest() : midi_(time_) {}

  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-playback-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    time_.Install();
    midi_.Install();
    for (int d = 0; d < kDeviceCount; ++d) {
      midi_.AddDevice("Recorder " + std::to_string(d));
    }
    ASSERT_EQ(TaktorOpen(kClient, notify_.Window()), 0);
  }

  void TearDown() override {
    TaktorClose(kClient);
    engine::ResetEngineState();
    std::error_code ignored;
    std::filesystem::remove_all(configDir_, ignored);
  }

  static std::string FixtureName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("playback.") + info->test_suite_name() + "." + info->name();
    for (char& c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    return name;
  }

  int16_t Load(const SongBuilder& song) {
    return TaktorLoad(kClient, song.WriteTemp(FixtureName()).c_str());
  }

  // Plays on the given device ids; remembers when, for the timing expectations.
  int16_t Play(const std::vector<int16_t>& ports) {
    playStartMs_ = time_.NowMs();
    return TaktorPlay(kClient, ports.data(), static_cast<int16_t>(ports.size()));
  }

  uint16_t Interval() const { return engine::g_engine.mmeTimerInterval; }
  // The first timer call after a start takes the time: the pre-roll's pauses count from there,
  // and its first messages go out with the next call.
  uint32_t PreRollClockMs() const { return playStartMs_ + Interval(); }
  uint32_t FirstPassMs() const { return playStartMs_ + 2u * Interval(); }

  // Advances the manual clock one timer period at a time until `done` holds (at most `limitMs`).
  template <typename Done>
  bool AdvanceUntil(Done done, uint32_t limitMs = 60000) {
    for (uint32_t spent = 0; spent < limitMs; spent += Interval()) {
      if (done()) {
        return true;
      }
      time_.Advance(Interval());
    }
    return done();
  }
  // Advances until the pre-roll has been played through.
  bool AdvancePastPreRoll() {
    return AdvanceUntil([] { return engine::g_engine.preRollDone != 0; });
  }

  std::vector<platform::testing::RecordedMessage> MessagesFor(int32_t device) const {
    std::vector<platform::testing::RecordedMessage> out;
    for (const auto& m : midi_.Messages()) {
      if (m.deviceId == device) {
        out.push_back(m);
      }
    }
    return out;
  }

  platform::testing::ManualTime time_{1000};
  platform::testing::RecordingMidiOut midi_;
  platform::testing::NotifyRecorder notify_{0x1234};
  std::string configDir_;
  uint32_t playStartMs_ = 0;
};

// Expected bytes, written out from the messages the engine documents for each reset item.
struct ResetBytes {
  // One channel's group of a play start or stop (volume, note-offs, controllers, pressure, bend).
  static std::vector<uint8_t> ChannelGroup(int ch, uint8_t value, bool allControllers,
                                           const std::vector<uint8_t>& noteOffs = {}) {
    const auto b = static_cast<uint8_t>(0xB0 | ch);
    std::vector<uint8_t> out = {b, 0x07, value};
    out.insert(out.end(), noteOffs.begin(), noteOffs.end());
    for (uint8_t cc : {0x01, 0x21, 0x40, 0x41, 0x42, 0x43, 0x45}) {
      out.insert(out.end(), {b, cc, value});
    }
    out.insert(out.end(), {static_cast<uint8_t>(0xD0 | ch), value});
    out.insert(out.end(), {static_cast<uint8_t>(0xE0 | ch), 0x00, 0x40});
    out.insert(out.end(), {b, 0x78, value});
    if (allControllers) {
      out.insert(out.end(), {b, 0x79, value});
    }
    for (uint8_t cc : {0x7B, 0x7C, 0x7F}) {
      out.insert(out.end(), {b, cc, value});
    }
    return out;
  }
  static std::vector<uint8_t> AllChannelGroups(uint8_t value, bool allControllers) {
    std::vector<uint8_t> out;
    for (int ch = 0; ch < 16; ++ch) {
      const std::vector<uint8_t> group = ChannelGroup(ch, value, allControllers);
      out.insert(out.end(), group.begin(), group.end());
    }
    return out;
  }
  // Volume messages for channels 0..15; `volumes` gives the value per channel.
  static std::vector<uint8_t> Volumes(const std::vector<uint8_t>& volumes) {
    std::vector<uint8_t> out;
    for (int ch = 0; ch < 16; ++ch) {
      out.insert(out.end(), {static_cast<uint8_t>(0xB0 | ch), 0x07, volumes[ch]});
    }
    return out;
  }
  static std::vector<uint8_t> Volumes(uint8_t value) {
    return Volumes(std::vector<uint8_t>(16, value));
  }
  static std::vector<uint8_t> Gm() { return {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}; }
  static std::vector<uint8_t> Gs() {
    return {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  }
};

// A note-on or note-off found in the bytes a device received.
struct NoteEvent {
  uint32_t timeMs;
  int channel;
  int key;
  bool on;
};

// The notes in `messages`, reading running status inside each message; a note-on with velocity
// 0 counts as a note-off.
inline std::vector<NoteEvent> NoteEvents(
    const std::vector<platform::testing::RecordedMessage>& messages) {
  std::vector<NoteEvent> out;
  for (const auto& m : messages) {
    uint8_t status = 0;
    for (size_t i = 0; i < m.bytes.size();) {
      if (m.bytes[i] & 0x80) {
        status = m.bytes[i++];
        continue;
      }
      const uint8_t kind = status & 0xF0;
      const size_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (status == 0 || status >= 0xF0 || i + dataBytes > m.bytes.size()) {
        ++i;
        continue;
      }
      if (kind == 0x80 || kind == 0x90) {
        out.push_back({m.timeMs, status & 0x0F, m.bytes[i], kind == 0x90 && m.bytes[i + 1] != 0});
      }
      i += dataBytes;
    }
  }
  return out;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

}  // namespace taktor::test
