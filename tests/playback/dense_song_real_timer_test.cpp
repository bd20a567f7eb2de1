// The dense songs (dense_songs.h) through the real timer thread and clock: every message goes
// out, and the song does not end before its last event was due.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/engine_state.h"
#include "platform/clock.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tests/playback/dense_songs.h"

namespace taktor::test {
namespace {

// Plays each song against the wall clock while this thread polls the status, then compares the
// recorded message counts and the elapsed time with what the song promises. The fixture installs a
// recorder with one device before opening the client, and both songs run through that same client
// one after the other.
constexpr uint16_t kRealClient = 0x7A7A;

class DenseSongRealTimer : public ::testing::Test {
 protected:
  DenseSongRealTimer() : midi_(platform::SystemClock()) {}
  void SetUp() override {
    engine::ResetEngineState();
    // A writable array, because mkdtemp fills in the name in place.
    char pattern[] = "/tmp/taktor-dense-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    midi_.Install();
    midi_.AddDevice("Recorder");
    ASSERT_EQ(TaktorOpen(kRealClient, 0), 0);
  }
  void TearDown() override {
    // The client closes while the recorder still exists; members are destroyed only after
    // TearDown.
    TaktorClose(kRealClient);
    engine::ResetEngineState();
    std::error_code ignored;
    std::filesystem::remove_all(configDir_, ignored);
  }
  platform::testing::RecordingMidiOut midi_;
  std::string configDir_;
};

TEST_F(DenseSongRealTimer, PlaysWhole) {
  const DenseSong songs[] = {Bends(3, 800), Exclusives()};
  for (const DenseSong& d : songs) {
    SCOPED_TRACE(d.name);
    // Without this the second song's counts would include the first song's messages.
    midi_.ClearMessages();
    ASSERT_EQ(TaktorLoad(kRealClient, d.song.WriteTemp("dense-real-timer").c_str()), 0);
    const int16_t ports[1] = {0};
    // Taken before the play call, so start-up time and the 5 ms polling can only lengthen the
    // measured time. That is why the length is checked as a lower bound alone.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(TaktorPlay(kRealClient, ports, 1), 0);
    // The bound only keeps a broken run from hanging.
    const auto bound = start + std::chrono::milliseconds(d.lengthMs + 20000);
    while (TaktorStatus(kRealClient) != PLAY_STOPPED && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto playedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    // Tells a song that ended from a loop that ran into the bound.
    ASSERT_EQ(TaktorStatus(kRealClient), PLAY_STOPPED);
    ASSERT_EQ(TaktorStop(kRealClient, 1), 0);
    const Sent sent = Count(midi_.Messages());
    EXPECT_EQ(sent.pitchBends, d.pitchBends);
    EXPECT_EQ(sent.exclusives, d.exclusives);
    EXPECT_GE(playedMs, d.lengthMs) << "the song ended before its last event was due";
  }
}

}  // namespace
}  // namespace taktor::test
