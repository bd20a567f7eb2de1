// Playing from inside a song on the MME path, on the manual clock: a play started at a measure,
// and a play moved while it plays, hear the chase and then exactly the song from the point on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sequencer/silent_run.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/chase_check.h"
#include "tests/support/chase_songs.h"

namespace taktor::test {
namespace {

using engine::g_engine;

class StartSeekTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    path_ = ChaseSong().WriteTemp(FixtureName());
    ASSERT_EQ(TaktorSetWord(kClient, PROP_LOOP_PASSES, kChaseSongLoopPasses), 0);
    ASSERT_EQ(TaktorSetWord(kClient, PROP_LOOP_FADE_SECONDS, 1), 0);
  }

  // What devices 0 (port A) and 1 (port B) hear of a play to the song's end.
  std::vector<std::vector<Heard>> PlayToEnd() {
    midi_.ClearMessages();
    EXPECT_EQ(Play({0, 1}), 0);
    EXPECT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 120000));
    const auto recorded = midi_.Messages();
    std::vector<std::vector<Heard>> out = {HeardBy(recorded, 0), HeardBy(recorded, 1)};
    EXPECT_EQ(TaktorStop(kClient, 1), 0);
    return out;
  }

  std::string path_;
};

TEST_F(StartSeekTest, PlayFromAMeasureHearsTheChaseThenTheSong) {
  ASSERT_EQ(TaktorLoad(kClient, path_.c_str()), 0);
  const auto whole = PlayToEnd();
  for (uint32_t measure : {2u, 4u, 6u}) {
    SCOPED_TRACE("measure " + std::to_string(measure));
    const uint32_t tick = 1 + (measure - 1) * kChaseMeasureSteps;
    const SongPart part = SongMessagesFrom(path_.c_str(), tick);
    ASSERT_EQ(TaktorSetLong(kClient, PROP_START_MEASURE, measure), 0);
    uint32_t start = 0;
    ASSERT_EQ(TaktorGetLong(kClient, PROP_START_TICK, &start), 0);
    EXPECT_EQ(start, tick);
    midi_.ClearMessages();
    ASSERT_EQ(Play({0, 1}), 0);
    ASSERT_TRUE(AdvancePastPreRoll());
    // The measure the point's first tick begins.
    EXPECT_TRUE(AdvanceUntil([&] { return g_engine.currentMeasure.load() == measure; }, 50));
    // The counters read from the point: the song's time there (at 120 and 80 % of it).
    uint32_t elapsed = 0;
    ASSERT_EQ(TaktorGetLong(kClient, PROP_ELAPSED_MS, &elapsed), 0);
    EXPECT_GE(elapsed, (measure - 1) * 500);
    ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 120000));
    const auto recorded = midi_.Messages();
    for (int port = 0; port < 2; ++port) {
      ExpectHeardLikeWhole(whole[port], HeardBy(recorded, port), part.messages[port], port);
    }
    ASSERT_EQ(TaktorStop(kClient, 1), 0);
  }
  EXPECT_EQ(TaktorSetLong(kClient, PROP_START_MEASURE, 40), ERR_OUT_OF_RANGE);
}

TEST_F(StartSeekTest, ASeekWhilePlayingEndsTheNotesThenChasesTheNewPoint) {
  ASSERT_EQ(TaktorLoad(kClient, path_.c_str()), 0);
  const auto whole = PlayToEnd();
  const uint32_t target = 6;
  const SongPart part = SongMessagesFrom(path_.c_str(), 1 + (target - 1) * kChaseMeasureSteps);
  midi_.ClearMessages();
  ASSERT_EQ(Play({0, 1}), 0);
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.currentMeasure.load() == 3; }));
  ASSERT_TRUE(AdvanceUntil([] {  // a note of measure 3 sounds
    int sounding = 0;
    for (const auto& channel : g_engine.noteCount[0]) {
      for (uint8_t n : channel) {
        sounding += n;
      }
    }
    return sounding > 0;
  }));
  const size_t before = midi_.Messages().size();
  ASSERT_EQ(TaktorSetLong(kClient, PROP_SEEK_MEASURE, target), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
  EXPECT_EQ(g_engine.currentMeasure.load(), target);
  // At once: the sounding notes end, nothing else is heard yet.
  const auto atSeek = midi_.Messages();
  ASSERT_GT(atSeek.size(), before);
  for (size_t i = before; i < atSeek.size(); ++i) {
    for (const Heard& h : HeardBy({atSeek[i]}, atSeek[i].deviceId)) {
      EXPECT_EQ(h.bytes[0] & 0xF0, 0x80);
    }
  }
  for (const auto& channel : g_engine.noteCount[0]) {
    for (uint8_t n : channel) {
      EXPECT_EQ(n, 0);
    }
  }
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 120000));
  // From the seek on: the resets, the chase, the song from measure 6.
  std::vector<platform::testing::RecordedMessage> after = midi_.Messages();
  after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(atSeek.size()));
  for (int port = 0; port < 2; ++port) {
    ExpectHeardLikeWhole(whole[port], HeardBy(after, port), part.messages[port], port);
  }
}

TEST_F(StartSeekTest, ASeekWhilePausedWaitsForTheResume) {
  ASSERT_EQ(TaktorLoad(kClient, path_.c_str()), 0);
  const auto whole = PlayToEnd();
  const SongPart part = SongMessagesFrom(path_.c_str(), 1 + 4 * kChaseMeasureSteps);
  ASSERT_EQ(Play({0, 1}), 0);
  ASSERT_TRUE(AdvanceUntil([] { return g_engine.currentMeasure.load() == 2; }));
  ASSERT_EQ(TaktorPause(kClient), 0);
  ASSERT_EQ(TaktorSetLong(kClient, PROP_SEEK_MEASURE, 5), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_PAUSED);
  midi_.ClearMessages();
  time_.Advance(500);
  EXPECT_TRUE(midi_.Messages().empty());
  ASSERT_EQ(Play({0, 1}), 0);
  ASSERT_TRUE(AdvanceUntil([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, 120000));
  const auto recorded = midi_.Messages();
  for (int port = 0; port < 2; ++port) {
    ExpectHeardLikeWhole(whole[port], HeardBy(recorded, port), part.messages[port], port);
  }
}

}  // namespace
}  // namespace taktor::test
