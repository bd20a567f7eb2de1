// The S-MPU path with real threads: the driver's own pump thread pulling through
// RSSCALLBACKMAN, the timer thread running TAKTORSMPUTIMERSERV, the engine's event thread, and
// two more threads calling the callback and the event window all the time, all reaching the
// interpreter together. Run under the thread sanitizer. Whatever the interleaving, the devices
// must receive the very messages a run on the manual clock gives: an interpreter entered twice
// at once would lose, repeat or tear words.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/engine_state.h"
#include "engine/smpu/smpu_path.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/notify_recorder.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

using engine::g_engine;
constexpr uint16_t kClient = 0x6C6C;

// A second and a half of one controller a tick at 960 ticks a second on two ports, notes on
// top, and exclusives now and then.
SongBuilder DenseSong() {
  SongBuilder song;
  song.Timebase(240).Tempo(240);
  for (int t = 0; t < 4; ++t) {
    std::vector<Event> events;
    for (int i = 0; i < 1440; ++i) {
      if (i % 96 == 0) {
        events.push_back(Cmd(0x98, 0, 0x41, 0x10));
        for (int k = 0; k < 40; ++k) {
          events.push_back(Cmd(0xF7, 0, 0x10, 0x20));
        }
      }
      events.push_back(
          ControlChange(static_cast<uint8_t>(t + 1), static_cast<uint8_t>(i & 0x7F), 0));
      events.push_back(Note(static_cast<uint8_t>(48 + (i % 24)), 1, 2, 80));
    }
    song.Track(t).Channel(static_cast<uint8_t>(t < 2 ? t : 0x10 + t)).Events(events);
  }
  return song;
}

std::vector<std::vector<uint8_t>> PerDevice(const platform::testing::RecordingMidiOut& midi) {
  std::vector<std::vector<uint8_t>> out(2);
  for (const auto& m : midi.Messages()) {
    if (m.deviceId == 0 || m.deviceId == 1) {
      out[m.deviceId].insert(out[m.deviceId].end(), m.bytes.begin(), m.bytes.end());
    }
  }
  return out;
}

class Session {
 public:
  explicit Session(platform::Clock& clock) : midi_(clock) {
    char pattern[] = "/tmp/taktor-smpu-threads-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("TAKTOR_CONFIG_DIR", dir_.c_str(), 1);
    std::ofstream(dir_ + "/rdSMPU.ini") << "[SMPU]\nOutA=A\nOutB=B\n";
    std::ofstream(dir_ + "/TaktorEx.ini") << "[TaktorExDefault]\nSMPUParseTimePeriod=5\n";
    midi_.Install();
    midi_.AddDevice("A");
    midi_.AddDevice("B");
  }
  ~Session() {
    TaktorClose(kClient);
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::filesystem::remove_all(dir_);
  }
  void Open(bool manualPump) {
    ASSERT_EQ(TaktorOpen(kClient, notify_.Window()), 0);
    int16_t devices = 0;
    ASSERT_EQ(TaktorOutGetNumDevs(kClient, &devices), 0);  // the first list loads the driver
    ASSERT_NE(g_engine.smpu.library, nullptr);
    auto useTimer = reinterpret_cast<void (*)(int)>(
        platform::GetProcAddress(g_engine.smpu.library, "RdSmpuUseCurrentTimer"));
    ASSERT_NE(useTimer, nullptr);
    useTimer(manualPump ? 1 : 0);
    ASSERT_EQ(TaktorLoad(kClient, DenseSong().WriteTemp("smpu.threads.dense").c_str()), 0);
    ASSERT_EQ(TaktorSetWord(kClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
    const int16_t ports[2] = {DEVICE_ID_SMPU1_A, DEVICE_ID_SMPU1_B};
    ASSERT_EQ(TaktorPlay(kClient, ports, 2), 0);
  }
  platform::testing::RecordingMidiOut midi_;
  platform::testing::NotifyRecorder notify_{0x3456};
  std::string dir_;
};

TEST(SmpuThreadsTest, CallbackTimerAndEventsTogetherGiveTheStreamOfOneThread) {
  engine::ResetEngineState();
  std::vector<std::vector<uint8_t>> reference;
  {
    platform::testing::ManualTime time(1000);
    time.Install();
    Session session(time);
    session.Open(true);
    for (int ms = 0; ms < 4000 && TaktorStatus(kClient) != PLAY_STOPPED; ms += 10) {
      time.Advance(10);
      for (int i = 0; i < 200 && !engine::SmpuEventsIdle(); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    ASSERT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
    reference = PerDevice(session.midi_);
  }
  ASSERT_GT(reference[0].size(), 10000u);

  Session session(platform::SystemClock());
  session.Open(false);
  std::atomic<bool> stop{false};
  std::atomic<int> extraCalls{0};
  auto hammer = [&](bool callback) {
    while (!stop.load()) {
      if (callback) {
        RSSCALLBACKMAN();
      } else {
        GETSMPUEVENTWNDPROC(engine::g_smpu.eventWindow, 0x7FFF, 0, 0);
      }
      extraCalls.fetch_add(1);
      std::this_thread::yield();
    }
  };
  std::thread pulling(hammer, true);
  std::thread events(hammer, false);
  // Waits for the song to end (a real-time song of about 1.6 s); this only bounds the wait.
  for (int i = 0; i < 2000 && TaktorStatus(kClient) != PLAY_STOPPED; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop.store(true);
  pulling.join();
  events.join();
  ASSERT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  EXPECT_GT(extraCalls.load(), 100);
  EXPECT_EQ(session.notify_.Count(ENGINE_SONG_END), 1u);
  const auto played = PerDevice(session.midi_);
  ASSERT_EQ(played.size(), reference.size());
  EXPECT_EQ(played[0] == reference[0], true) << played[0].size() << " vs " << reference[0].size();
  EXPECT_EQ(played[1] == reference[1], true) << played[1].size() << " vs " << reference[1].size();
}

}  // namespace
}  // namespace taktor::test
