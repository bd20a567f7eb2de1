// Songs that ask more of the refill than one instant per timer call (dense_songs.h): one pitch
// bend per tick at 600 and 800 ticks a second, and eighteen exclusives of a whole block at the
// first instant (more than a ring holds). On the manual clock they play whole, and end only once
// the song is written out and the rings are drained; a ring that runs dry before that is an
// underrun, counted and logged, not the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_state.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/testing/notify_recorder.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tests/playback/dense_songs.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

using engine::g_engine;

using DenseSongTest = PlaybackTest;

TEST_F(DenseSongTest, PlaysWholeOnTheManualClock) {
  const DenseSong songs[] = {Bends(10, 600), Bends(3, 800), Exclusives()};
  for (const DenseSong& d : songs) {
    SCOPED_TRACE(d.name);
    midi_.ClearMessages();
    notify_.Clear();
    LogCapture log;
    ASSERT_EQ(Load(d.song), 0);
    ASSERT_EQ(Play({0}), 0);
    const uint32_t start = time_.NowMs();
    ASSERT_TRUE(
        AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, d.lengthMs + 5000));
    const uint32_t endedAfter = time_.NowMs() - start;
    const Sent sent = Count(MessagesFor(0));
    EXPECT_EQ(sent.pitchBends, d.pitchBends);
    EXPECT_EQ(sent.exclusives, d.exclusives);
    EXPECT_GE(endedAfter, d.lengthMs) << "the song ended before its last event was due";
    EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
    platform::DrainRealtimeLog();
    EXPECT_EQ(g_engine.ringUnderruns.load() > 0, d.underruns) << g_engine.ringUnderruns.load();
    EXPECT_EQ(log.Text().find("underrun") != std::string::npos, d.underruns) << log.Text();
    ASSERT_EQ(TaktorStop(kClient, 1), 0);
  }
}

}  // namespace
}  // namespace taktor::test
