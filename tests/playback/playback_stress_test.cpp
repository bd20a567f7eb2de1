// Playback under load on the real timer thread and the real clock: several client threads take
// turns at play, pause, stop, load, tempo changes and property reads while the timer plays.
// Run under the thread sanitizer; afterwards no call may hang and no note may be left sounding.
//
// The engine serves one client at a time and its exports are not meant to overlap, so the
// client threads take turns through one mutex; what overlaps is every call with the timer
// thread's callbacks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/engine_state.h"
#include "platform/clock.h"
#include "platform/testing/notify_recorder.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tests/playback/playback_fixture.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

constexpr int kClientThreads = 4;
constexpr int kCallsPerThread = 60;
constexpr auto kHangBound = std::chrono::seconds(240);

// Eight tracks of short notes on both ports, with volume changes and a tempo change.
SongBuilder DenseSong(uint8_t tempo, uint8_t firstKey) {
  SongBuilder song;
  song.Timebase(48).Tempo(tempo);
  for (int t = 0; t < 8; ++t) {
    std::vector<Event> events = {ControlChange(7, static_cast<uint8_t>(60 + 8 * t))};
    if (t == 0) {
      events.push_back(Tempo(80, 0, 1));
    }
    for (int n = 0; n < 40; ++n) {
      const auto key = static_cast<uint8_t>(firstKey + (n * 5 + t * 3) % 36);
      events.push_back(Note(key, static_cast<uint8_t>(2 + (n + t) % 5),
                            static_cast<uint8_t>(1 + (n * 7 + t) % 9), 100));
    }
    song.Track(t).Channel(static_cast<uint8_t>((t % 2) * 0x10 + t)).Events(events);
  }
  return song;
}

class PlaybackStressTest : public ::testing::Test {
 protected:
  PlaybackStressTest() : midi_(platform::SystemClock()) {}

  void SetUp() override {
    engine::ResetEngineState();
    char pattern[] = "/tmp/taktor-stress-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    midi_.Install();
    midi_.AddDevice("Recorder A");
    midi_.AddDevice("Recorder B");
    songs_[0] = DenseSong(120, 40).WriteTemp("playback-stress-a");
    songs_[1] = DenseSong(150, 52).WriteTemp("playback-stress-b");
    ASSERT_EQ(TaktorOpen(kClient, notify_.Window()), 0);
    ASSERT_EQ(TaktorLoad(kClient, songs_[0].c_str()), 0);
  }
  void TearDown() override {
    TaktorClose(kClient);
    engine::ResetEngineState();
    std::error_code ignored;
    std::filesystem::remove_all(configDir_, ignored);
  }

  // One client call of a random kind; the result is checked where it is certain.
  void RandomCall(std::mt19937& random) {
    const int16_t ports[2] = {0, 1};
    uint16_t word = 0;
    uint32_t value = 0;
    std::lock_guard<std::mutex> turn(client_);
    switch (random() % 11) {
      case 0:
      case 1:
        EXPECT_EQ(TaktorPlay(kClient, ports, 2), 0);
        break;
      case 2:
        EXPECT_EQ(TaktorPause(kClient), 0);
        break;
      case 3:
        EXPECT_EQ(TaktorStop(kClient, static_cast<int16_t>(random() % 2)), 0);
        EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
        break;
      case 4:
        EXPECT_EQ(TaktorLoad(kClient, songs_[random() % 2].c_str()), 0);
        EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
        break;
      case 5: {
        uint16_t tempo = 0;
        ASSERT_EQ(TaktorGetWord(kClient, kPropSongTempo, &tempo), 0);
        const auto target = static_cast<uint16_t>(tempo + (random() % 2 == 0 ? 1 : -1));
        TaktorSetWord(kClient, kPropSongTempo, target);  // may leave the song's range
        break;
      }
      case 6:
        EXPECT_EQ(TaktorGetWord(kClient, PROP_CURRENT_TEMPO, &word), 0);
        EXPECT_EQ(TaktorGetWord(kClient, PROP_CURRENT_MEASURE, &word), 0);
        break;
      case 7:
        EXPECT_EQ(TaktorGetLong(kClient, PROP_ELAPSED_MS, &value), 0);
        EXPECT_EQ(TaktorGetLong(kClient, PROP_SONG_LENGTH_MS, &value), 0);
        break;
      case 8:
        // Mute and solo act as the timer thread delivers; what they silence is released.
        EXPECT_EQ(TaktorSetLong(kClient, random() % 2 == 0 ? PROP_MUTE_A : PROP_SOLO_B,
                                static_cast<uint32_t>(random() % 4)),
                  0);
        break;
      case 9: {
        TaktorChannelSnapshot snapshot{};
        EXPECT_EQ(TaktorGetLong(kClient, PROP_CHANNEL_SNAPSHOT, &snapshot), 0);
        EXPECT_EQ(snapshot.channels[0].reserved, 0);
        break;
      }
      default: {
        const int16_t state = TaktorStatus(kClient);
        EXPECT_TRUE(state == PLAY_STOPPED || state == PLAY_RUNNING || state == PLAY_PAUSED);
        break;
      }
    }
  }

  platform::testing::RecordingMidiOut midi_;
  platform::testing::NotifyRecorder notify_{0x2345};
  std::string configDir_;
  std::string songs_[2];
  std::mutex client_;
};

TEST_F(PlaybackStressTest, ClientCallsBesideTheTimerThreadLeaveNoNoteSounding) {
  // The song is heard before the storm of calls starts, however slowly this machine runs: the
  // random calls alone may restart the song before its first note on a loaded machine.
  const int16_t ports[2] = {0, 1};
  ASSERT_EQ(TaktorPlay(kClient, ports, 2), 0);
  const auto heardBound = std::chrono::steady_clock::now() + kHangBound;
  auto heard = [&] {
    for (const auto& m : midi_.Messages()) {
      for (const NoteEvent& n : NoteEvents({m})) {
        if (n.on) {
          return true;
        }
      }
    }
    return false;
  };
  while (!heard()) {
    ASSERT_LT(std::chrono::steady_clock::now(), heardBound) << "the song never sounded";
    platform::SystemClock().SleepMs(5);
  }

  std::promise<void> finished;
  std::thread runner([&] {
    std::vector<std::thread> clients;
    for (int c = 0; c < kClientThreads; ++c) {
      clients.emplace_back([this, c] {
        std::mt19937 random(static_cast<unsigned>(1234 + c));
        for (int i = 0; i < kCallsPerThread; ++i) {
          RandomCall(random);
          // Let the timer thread play a little between calls.
          platform::SystemClock().SleepMs(static_cast<uint32_t>(random() % 60));
        }
      });
    }
    for (std::thread& t : clients) {
      t.join();
    }
    {
      std::lock_guard<std::mutex> turn(client_);
      EXPECT_EQ(TaktorStop(kClient, 1), 0);
    }
    finished.set_value();
  });
  if (finished.get_future().wait_for(kHangBound) != std::future_status::ready) {
    ADD_FAILURE() << "client calls hang beside the timer thread";
    std::abort();  // the threads cannot be taken back; end here rather than in the harness
  }
  runner.join();
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);

  // Every strike on every device has been released, by the song or by a stop or pause.
  const auto messages = midi_.Messages();
  ASSERT_FALSE(messages.empty());
  std::map<std::tuple<int32_t, int, int>, int> sounding;
  size_t strikes = 0;
  for (const auto& m : messages) {
    for (const NoteEvent& n : NoteEvents({m})) {
      int& count = sounding[{m.deviceId, n.channel, n.key}];
      if (n.on) {
        ++count;
        ++strikes;
      } else if (count > 0) {
        --count;
      }
    }
  }
  EXPECT_GT(strikes, 0u) << "the song was heard at all";
  for (const auto& [note, count] : sounding) {
    EXPECT_EQ(count, 0) << "device " << std::get<0>(note) << " channel " << std::get<1>(note)
                        << " key " << std::get<2>(note);
  }
}

}  // namespace
}  // namespace taktor::test
