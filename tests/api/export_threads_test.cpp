// Exports called from several threads at once, against the real timer thread and clock. The
// engine is meant for one client thread, but a client that calls it from several must not crash
// it: the calls take turns, and the timer thread's callbacks never wait for them. Run under the
// thread sanitizer by CI.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/export_guard.h"
#include "engine/engine_state.h"
#include "engine_test_env.h"
#include "platform/clock.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

using engine::g_engine;

constexpr int kThreads = 4;
constexpr int kCallsPerThread = 150;
constexpr auto kHangBound = std::chrono::seconds(240);

// Four tracks of short notes, so that playback is busy while the calls run.
SongBuilder BusySong(uint8_t tempo) {
  SongBuilder song;
  song.Timebase(48).Tempo(tempo).Title("Threads");
  for (int t = 0; t < 4; ++t) {
    std::vector<Event> events = {ControlChange(7, 100)};
    for (int n = 0; n < 30; ++n) {
      events.push_back(Note(static_cast<uint8_t>(48 + (n * 7 + t) % 24), 2, 1, 90));
    }
    song.Track(t).Channel(static_cast<uint8_t>(t)).Events(events);
  }
  return song;
}

class ExportThreadsTest : public ::testing::Test {
 protected:
  ExportThreadsTest() : midi_(platform::SystemClock()) {}

  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    midi_.Install();
    midi_.AddDevice("Recorder A");
    midi_.AddDevice("Recorder B");
    songs_[0] = BusySong(120).WriteTemp("threads-a");
    songs_[1] = BusySong(200).WriteTemp("threads-b");
    songs_[2] = configDir_ + "/missing.rcp";
  }
  void TearDown() override {
    const uint16_t open = g_engine.clientHandle.load();
    if (open != 0) {
      TaktorClose(open);
    }
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(configDir_, ignored);
  }

  // One call of a random kind with its result checked against what the call may answer in any
  // state another thread may have left.
  void RandomCall(std::mt19937& random) {
    const int16_t ports[2] = {0, 1};
    uint16_t word = 0;
    const char* text = nullptr;
    const std::set<int16_t> songCall = {0, ERR_BAD_HANDLE, ERR_NO_SONG};
    switch (random() % 10) {
      case 0: {
        const int16_t r = TaktorOpen(kClient, kWindow);
        EXPECT_TRUE(r == 0 || r == ERR_ALREADY_OPEN) << "TaktorOpen " << r;
        break;
      }
      case 1: {
        const int16_t r = TaktorClose(kClient);
        EXPECT_TRUE(r == 0 || r == ERR_BAD_HANDLE) << "TaktorClose " << r;
        break;
      }
      case 2:
      case 3: {
        const int which = static_cast<int>(random() % 3);
        const int16_t r = TaktorLoad(kClient, songs_[which].c_str());
        const int16_t expected = which == 2 ? ERR_FILE_OPEN : 0;
        EXPECT_TRUE(r == expected || r == ERR_BAD_HANDLE) << "TaktorLoad " << r;
        break;
      }
      case 4:
      case 5: {
        const int16_t r = TaktorPlay(kClient, ports, static_cast<int16_t>(1 + random() % 2));
        EXPECT_TRUE(songCall.count(r) == 1) << "TaktorPlay " << r;
        break;
      }
      case 6: {
        const int16_t r = random() % 2 == 0 ? TaktorStop(kClient, 1) : TaktorPause(kClient);
        EXPECT_TRUE(songCall.count(r) == 1) << "TaktorStop/TaktorPause " << r;
        break;
      }
      case 7: {
        const int16_t r =
            TaktorGetWord(kClient, static_cast<uint16_t>(PROP_SONG_TEMPO + random() % 3), &word);
        EXPECT_TRUE(songCall.count(r) == 1) << "TaktorGetWord " << r;
        break;
      }
      case 8: {
        const int16_t r =
            TaktorGetLong(kClient, random() % 2 == 0 ? PROP_TITLE : PROP_SONG_LENGTH_MS, &text);
        EXPECT_TRUE(songCall.count(r) == 1) << "TaktorGetLong " << r;
        break;
      }
      default: {
        const int16_t r = TaktorStatus(kClient);
        EXPECT_TRUE(r == PLAY_STOPPED || r == PLAY_RUNNING || r == PLAY_PAUSED ||
                    r == ERR_BAD_HANDLE)
            << "TaktorStatus " << r;
        break;
      }
    }
  }

  platform::testing::RecordingMidiOut midi_;
  std::string configDir_;
  std::string songs_[3];
};

TEST_F(ExportThreadsTest, FourThreadsRacingOpenLoadPlayStopAndCloseLeaveAConsistentEngine) {
  std::promise<void> finished;
  std::thread runner([&] {
    std::vector<std::thread> threads;
    for (int c = 0; c < kThreads; ++c) {
      threads.emplace_back([this, c] {
        std::mt19937 random(static_cast<unsigned>(77 + c));
        for (int i = 0; i < kCallsPerThread; ++i) {
          RandomCall(random);
          if (random() % 8 == 0) {
            platform::SystemClock().SleepMs(1);  // let the timer thread play a little
          }
        }
      });
    }
    for (std::thread& t : threads) {
      t.join();
    }
    finished.set_value();
  });
  if (finished.get_future().wait_for(kHangBound) != std::future_status::ready) {
    ADD_FAILURE() << "racing calls hang";
    std::abort();  // the threads cannot be taken back; end here rather than in the harness
  }
  runner.join();

  // Whatever the race left, the engine can be opened, used and closed, and frees everything.
  const int16_t opened = TaktorOpen(kClient, kWindow);
  ASSERT_TRUE(opened == 0 || opened == ERR_ALREADY_OPEN) << opened;
  ASSERT_EQ(TaktorLoad(kClient, songs_[0].c_str()), 0);
  const int16_t ports[2] = {0, 1};
  ASSERT_EQ(TaktorPlay(kClient, ports, 2), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
  ASSERT_EQ(TaktorClose(kClient), 0);
  EXPECT_EQ(g_engine.clientHandle.load(), 0);
  EXPECT_EQ(g_engine.playState.load(), PLAY_STOPPED);
  EXPECT_EQ(g_engine.timerId.load(), 0);
  EXPECT_EQ(g_engine.songBlock, nullptr);
  EXPECT_EQ(g_engine.outputRing[0], nullptr);
  EXPECT_EQ(g_engine.outputRing[1], nullptr);
  EXPECT_EQ(g_engine.midiOutHandle[0], 0);
  EXPECT_EQ(g_engine.midiOutHandle[1], 0);
}

// The timer's callbacks play on while a client thread holds the export lock: they never take
// it. (A callback that took it would wait here until the holder gives up.)
using ExportLockTest = EngineTest;

TEST_F(ExportLockTest, TimerCallbacksRunWhileAnotherThreadHoldsTheExportLock) {
  midi_.AddDevice("Recorder");
  Open();
  ASSERT_EQ(TaktorLoad(kClient, BusySong(120).WriteTemp("threads-lock").c_str()), 0);
  const int16_t port = 0;
  ASSERT_EQ(TaktorPlay(kClient, &port, 1), 0);
  const size_t before = midi_.Messages().size();

  std::promise<void> held;
  std::promise<void> played;
  std::future<void> playedSignal = played.get_future();
  std::future<bool> heldThrough = std::async(std::launch::async, [&] {
    std::lock_guard<std::recursive_mutex> turn(engine::g_exportLock);
    held.set_value();
    return playedSignal.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  });
  held.get_future().wait();
  time_.Advance(300);  // the callbacks run here, on this thread (the song lasts 625 ms)
  played.set_value();
  EXPECT_TRUE(heldThrough.get()) << "a timer callback waited for the export lock";
  EXPECT_GT(midi_.Messages().size(), before) << "the song played on";
  EXPECT_EQ(g_engine.playState.load(), PLAY_RUNNING);
}

}  // namespace
}  // namespace taktor::test
