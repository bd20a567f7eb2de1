// The timer service on the manual clock: whole ticks from elapsed milliseconds, tempo records,
// tempo changes while playing, and the end of a song.
#include <gtest/gtest.h>

#include <vector>

#include "tests/playback/playback_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

class TimerServiceTest : public PlaybackTest {
 protected:
  // A song on port A, channel 0, tempo 120, timebase 48 (10,416 us per tick).
  void LoadSong(const std::vector<Event>& events, bool muted = false) {
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    TrackBuilder& track = song.Track(0).Channel(0).Events(events);
    if (muted) {
      track.Muted();
    }
    ASSERT_EQ(Load(song), 0);
  }
  static std::vector<Event> Notes(int count, uint8_t step) {
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) {
      events.push_back(Note(static_cast<uint8_t>(60 + i), step, step / 2, 100));
    }
    return events;
  }
  // Advances one timer period.
  void Tick() { time_.Advance(Interval()); }
  std::vector<uint32_t> NoteOnTimes() {
    std::vector<uint32_t> times;
    for (const NoteEvent& n : NoteEvents(MessagesFor(0))) {
      if (n.on) {
        times.push_back(n.timeMs);
      }
    }
    return times;
  }
};

TEST_F(TimerServiceTest, ConvertsOnlyWholeTicksAndKeepsTheRemainder) {
  LoadSong(Notes(4, 48));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_EQ(Interval(), 2);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_EQ(g_engine.usPerTick.load(), 10416u);
  const uint32_t preRollEnd = time_.NowMs();
  const size_t sent = midi_.Messages().size();
  for (uint32_t ms = 2; ms <= 10; ms += 2) {
    SCOPED_TRACE(ms);
    Tick();
    EXPECT_EQ(g_engine.playedTicks.load(), 0u);
    EXPECT_EQ(g_engine.elapsedMs.load(), 0u);
    EXPECT_EQ(g_engine.lastTime, preRollEnd) << "the time keeps adding up";
    EXPECT_EQ(midi_.Messages().size(), sent);
  }
  Tick();  // 12 ms: 12,000 us make one tick of 10,416 us
  EXPECT_EQ(g_engine.playedTicks.load(), 1u);
  EXPECT_EQ(g_engine.usRemainder, 12000u - 10416u);
  EXPECT_EQ(g_engine.elapsedMs.load(), 12u);
  EXPECT_EQ(g_engine.lastTime, preRollEnd + 12);
}

TEST_F(TimerServiceTest, ElapsedTimeAndTicksStayExactOverLongPlay) {
  LoadSong(Notes(8, 96));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  const uint32_t preRollEnd = time_.NowMs();
  time_.Advance(3000);
  // No rounding piles up: ticks = floor(elapsed us / us per tick) at the last tick's call.
  const uint32_t elapsed = g_engine.elapsedMs.load();
  EXPECT_EQ(g_engine.playedTicks.load(), elapsed * 1000u / 10416u);
  EXPECT_EQ(g_engine.usRemainder, elapsed * 1000u % 10416u);
  EXPECT_LE(preRollEnd + elapsed, time_.NowMs());
  EXPECT_GT(preRollEnd + elapsed + 11, time_.NowMs());
}

TEST_F(TimerServiceTest, TempoRecordWithoutStepsChangesAtOnce) {
  LoadSong({Tempo(128), Note(60, 48, 24, 100), Note(62, 48, 24, 100)});
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.usPerTick.load() != 10416u; }, 1000));
  const uint32_t half = UsPerTick(128, 120, 48);
  EXPECT_EQ(g_engine.usPerTick.load(), half);
  EXPECT_EQ(half, 10416u / 2);
  EXPECT_EQ(g_engine.tempoRatio.load(), 128);
  ASSERT_EQ(notify_.Count(ENGINE_TEMPO_CHANGED), 1u);
  EXPECT_EQ(notify_.Posts().back().lParam, half);
}

TEST_F(TimerServiceTest, GradualTempoMovesOneStepPerTick) {
  LoadSong({Tempo(96, 0, 2), Note(60, 96, 48, 100), Note(62, 96, 48, 100)});
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.tempoTarget.load() == 96; }, 1000));
  const uint32_t startTick = g_engine.playedTicks.load();
  size_t expectedPosts = notify_.Count(ENGINE_TEMPO_CHANGED);
  uint32_t ticksBefore = 0;
  for (int call = 0; call < 1000 && g_engine.tempoRatio.load() != 96; ++call) {
    const uint32_t usBefore = g_engine.usPerTick.load();
    ticksBefore = g_engine.playedTicks.load() - startTick;
    Tick();
    const uint32_t since = g_engine.playedTicks.load() - startTick;
    const int expected = since >= 16 ? 96 : 64 + 2 * static_cast<int>(since);
    ASSERT_EQ(g_engine.tempoRatio.load(), expected) << "after " << since << " ticks";
    ASSERT_EQ(g_engine.usPerTick.load(), UsPerTick(expected, 120, 48));
    if (g_engine.usPerTick.load() != usBefore) {
      ++expectedPosts;  // posted in every call in which it changed
      ASSERT_EQ(notify_.Posts().back().lParam, g_engine.usPerTick.load());
    }
    ASSERT_EQ(notify_.Count(ENGINE_TEMPO_CHANGED), expectedPosts);
  }
  EXPECT_EQ(g_engine.tempoRatio.load(), 96);
  EXPECT_LT(ticksBefore, 16u);
  EXPECT_GE(g_engine.playedTicks.load() - startTick, 16u);
  EXPECT_EQ(g_engine.tempoTarget.load(), 0);
}

TEST_F(TimerServiceTest, TempoSixtyDuringASongAtOneTwentyHalvesTheSpeed) {
  LoadSong(Notes(8, 48));
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([&] { return NoteOnTimes().size() >= 2; }, 5000));
  const std::vector<uint32_t> before = NoteOnTimes();
  const uint32_t slowUs = UsPerTick(64, 60, 48);

  ASSERT_EQ(TaktorSetWord(kClient, kPropSongTempo, 60), 0);
  const size_t sent = midi_.Messages().size();
  const uint32_t ticks = g_engine.playedTicks.load();
  ASSERT_TRUE(AdvanceUntil([&] { return g_engine.playedTicks.load() != ticks; }, 100));
  // The first call that plays a tick plays it at the new tempo; the devices hear nothing of it.
  EXPECT_EQ(g_engine.usPerTick.load(), slowUs);
  EXPECT_EQ(notify_.Posts().back().lParam, slowUs);
  EXPECT_EQ(midi_.Messages().size(), sent);

  const size_t known = NoteOnTimes().size();
  ASSERT_TRUE(AdvanceUntil([&] { return NoteOnTimes().size() >= known + 2; }, 10000));
  const std::vector<uint32_t> after = NoteOnTimes();
  const auto near = [&](uint32_t gap, uint32_t us) {
    const uint32_t ideal = 48 * us / 1000;
    return gap + Interval() >= ideal && gap <= ideal + Interval();
  };
  EXPECT_TRUE(near(before[1] - before[0], 10416)) << before[1] - before[0];
  EXPECT_TRUE(near(after[known + 1] - after[known], slowUs)) << after[known + 1] - after[known];
}

TEST_F(TimerServiceTest, SongEndIsPostedOnceTheRingsRunDry) {
  LoadSong({Note(60, 24, 12, 100), Note(62, 24, 12, 100)});
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 5000));
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);
  // Every note struck was released before the end.
  int sounding = 0;
  for (const NoteEvent& n : NoteEvents(MessagesFor(0))) {
    sounding += n.on ? 1 : -1;
  }
  EXPECT_EQ(sounding, 0);
  for (int ch = 0; ch < 16; ++ch) {
    for (int key = 0; key < 128; ++key) {
      ASSERT_EQ(g_engine.noteCount[0][ch][key], 0) << ch << "/" << key;
    }
  }
  // The timer and the device stay until the next stop; later calls deliver nothing.
  EXPECT_EQ(time_.ActiveEvents(), 1u);
  EXPECT_TRUE(midi_.IsOpen(0));
  const size_t sent = midi_.Messages().size();
  time_.Advance(200);
  EXPECT_EQ(midi_.Messages().size(), sent);
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 1u);

  ASSERT_EQ(TaktorStop(kClient, 1), 0);
  EXPECT_EQ(time_.ActiveEvents(), 0u);
  EXPECT_FALSE(midi_.IsOpen(0));
  EXPECT_TRUE(time_.ActivePeriods().empty());
}

TEST_F(TimerServiceTest, AllTracksMutedEndsAtTheFirstTickAndKillsTheTimer) {
  LoadSong(Notes(4, 48), /*muted=*/true);
  ASSERT_EQ(Play({0}), 0);
  ASSERT_TRUE(AdvancePastPreRoll());
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.playedTicks.load() != 0; }, 100));
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  // Once for the dry ring, once more for the song with nothing to play.
  EXPECT_EQ(notify_.Count(ENGINE_SONG_END), 2u);
  EXPECT_EQ(time_.ActiveEvents(), 0u);
  EXPECT_EQ(g_engine.timerId.load(), 0);
  EXPECT_EQ(NoteEvents(MessagesFor(0)).size(), 0u);
}

}  // namespace
}  // namespace taktor::test
