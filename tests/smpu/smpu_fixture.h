// Fixtures of the S-MPU tests: the engine opened through its exports on a manual clock and
// timer, recording MIDI devices behind the software S-MPU (rdSMPU.ini names them), and a
// notification recorder as the player's window. The driver found beside the test program is
// the project's own librdSMPU.so; it runs its sequencer in a 1 ms event of the manual timer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_state.h"
#include "engine/smpu/smpu_path.h"
#include "platform/library.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/notify_recorder.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {

constexpr uint16_t kSmpuClient = 0x5B5B;
constexpr int32_t kOutA = 0;  // "Recorder 0"
constexpr int32_t kOutB = 1;  // "Recorder 1"

class SmpuEngineTest : public ::testing::Test {
 protected:
  SmpuEngineTest() : midi_(time_) {}

  // The [SMPU] lines of rdSMPU.ini besides the outputs.
  virtual std::string DriverSettings() const { return ""; }

  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-smpu-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    std::ofstream(configDir_ + "/rdSMPU.ini") << "[SMPU]\nOutA=Recorder 0\nOutB=recorder 1\n"
                                              << DriverSettings();
    time_.Install();
    midi_.Install();
    for (int d = 0; d < 4; ++d) {
      midi_.AddDevice("Recorder " + std::to_string(d));
    }
    ASSERT_EQ(TaktorOpen(kSmpuClient, notify_.Window()), 0);
    ListDevices();  // the driver is loaded by the first list
    if (void* lib = engine::g_engine.smpu.library) {
      auto useTimer =
          reinterpret_cast<void (*)(int)>(platform::GetProcAddress(lib, "RdSmpuUseCurrentTimer"));
      ASSERT_NE(useTimer, nullptr);
      useTimer(1);
    }
  }

  void TearDown() override {
    TaktorClose(kSmpuClient);
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(configDir_, ignored);
  }

  // As a front end does after the open; the first list loads the driver.
  static void ListDevices() {
    int16_t n = 0;
    ASSERT_EQ(TaktorOutGetNumDevs(kSmpuClient, &n), 0);
  }

  std::string Name() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("smpu.") + info->test_suite_name() + "." + info->name();
    for (char& c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    return name;
  }

  int16_t Load(const SongBuilder& song) {
    return TaktorLoad(kSmpuClient, song.WriteTemp(Name()).c_str());
  }

  // Plays on unit #1's ports under their own ids.
  int16_t PlaySmpu(std::vector<int16_t> ports = {DEVICE_ID_SMPU1_A, DEVICE_ID_SMPU1_B}) {
    EXPECT_EQ(TaktorSetWord(kSmpuClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
    startMs_ = time_.NowMs();
    return TaktorPlay(kSmpuClient, ports.data(), static_cast<int16_t>(ports.size()));
  }

  // Waits (in real time, bounded) until the engine's event thread has handled what the driver
  // posted. Nothing is timed by it: it only lets the other thread catch up.
  static void SettleEvents() {
    for (int i = 0; i < 2000 && !engine::SmpuEventsIdle(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // Moves the manual clock forward `ms` milliseconds, letting the events settle every `step`.
  void Advance(uint32_t ms, uint32_t step = 5) {
    for (uint32_t spent = 0; spent < ms; spent += step) {
      time_.Advance(step);
      SettleEvents();
    }
  }

  template <typename Done>
  bool AdvanceUntil(Done done, uint32_t limitMs = 120000) {
    for (uint32_t spent = 0; spent < limitMs; spent += 5) {
      if (done()) {
        return true;
      }
      Advance(5);
    }
    return done();
  }

  bool PlayToEnd(uint32_t limitMs = 120000) {
    return AdvanceUntil([] { return TaktorStatus(kSmpuClient) == PLAY_STOPPED; }, limitMs);
  }

  platform::testing::ManualTime time_{1000};
  platform::testing::RecordingMidiOut midi_;
  platform::testing::NotifyRecorder notify_{0x2345};
  std::string configDir_;
  uint32_t startMs_ = 0;
};

}  // namespace taktor::test
