// The endless-loop limit: an endless loop ends its track after the set number of passes (off,
// the loop repeats for ever), and the fade brings every channel's volume down to silence at the
// end of the last pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/engine_state.h"
#include "tests/sequencer/interpreter_fixture.h"
#include "tests/sequencer/midi_messages.h"

namespace taktor::test {
namespace {

using engine::g_engine;

class LoopLimitTest : public InterpreterTest {
 protected:
  void TearDown() override {
    g_engine.loopLimit = {};
    InterpreterTest::TearDown();
  }
  // Track 0 loops `notes` notes of 48 steps for ever (after a volume of 90); track 1 plays one
  // note and ends.
  void LoadEndlessSong(int notes = 2) {
    SongBuilder song;
    std::vector<Event> events = {ControlChange(7, 90), LoopStart()};
    for (int i = 0; i < notes; ++i) {
      events.push_back(Note(static_cast<uint8_t>(60 + 2 * i), 48, 40, 100));
    }
    events.push_back(LoopEnd(0));
    song.Track(0).Events(events);
    song.Track(1).Channel(1).Events({Note(72, 48, 40, 100)});
    Load(song, "endless");
  }
};

int NoteOns(const std::vector<TimedMessage>& messages, uint8_t key) {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(), [key](const auto& m) {
    return (m.bytes[0] & 0xF0) == 0x90 && m.bytes[1] == key && m.bytes[2] != 0;
  }));
}

class LoopPassesTest : public LoopLimitTest, public testing::WithParamInterface<uint16_t> {};

TEST_P(LoopPassesTest, AnEndlessLoopEndsItsTrackAfterTheSetPasses) {
  {
    const uint16_t passes = GetParam();
    g_engine.loopLimit.passes = passes;
    LoadEndlessSong();
    const RunResult run = Run();
    EXPECT_TRUE(run.finished);
    const auto messages = SplitMessages(run.entries);
    EXPECT_EQ(NoteOns(messages, 60), passes);
    EXPECT_EQ(NoteOns(messages, 62), passes);
    EXPECT_EQ(NoteOns(messages, 72), 1);
    EXPECT_EQ(messages.back().tick, 96u * passes + 1 - 8) << "the last note-off ends the song";
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, LoopPassesTest, testing::Values(1, 2, 5));

TEST_F(LoopLimitTest, WithoutTheLimitTheLoopRepeatsForEver) {
  LoadEndlessSong();
  const RunResult run = Run(3000);
  EXPECT_FALSE(run.finished);
  EXPECT_GT(NoteOns(SplitMessages(run.entries), 60), 500);
}

TEST_F(LoopLimitTest, TheFadeBringsEveryChannelToSilenceAtTheEnd) {
  g_engine.loopLimit.passes = 3;
  g_engine.loopLimit.fadeSeconds = 1;
  LoadEndlessSong();
  const RunResult run = Run();
  ASSERT_TRUE(run.finished);
  const engine::LoopLimit& limit = g_engine.loopLimit;
  // At 120 beats a minute and 48 ticks a beat, a second is 96 steps.
  EXPECT_EQ(limit.fadeEnd, 3u * 96 + 1) << "the end of the third pass";
  EXPECT_NEAR(limit.fadeSteps, 96u, 1u);
  const uint32_t fadeStart = limit.fadeEnd - limit.fadeSteps;
  for (uint8_t channel : {0, 1, 15}) {
    SCOPED_TRACE(int{channel});
    std::vector<TimedMessage> volumes;
    for (const TimedMessage& m : SplitMessages(run.entries)) {
      if (m.port == 0 && m.bytes[0] == (0xB0 | channel) && m.bytes[1] == 7) {
        volumes.push_back(m);
      }
    }
    ASSERT_FALSE(volumes.empty());
    const uint8_t full = channel == 0 ? 90 : 100;  // the song's volume, else the usual default
    uint8_t last = full;
    for (const TimedMessage& m : volumes) {
      if (m.tick < fadeStart) {
        EXPECT_EQ(m.bytes[2], full) << "tick " << m.tick;
      } else {
        EXPECT_LE(m.bytes[2], last) << "tick " << m.tick;
        EXPECT_LE(m.tick, limit.fadeEnd);
      }
      last = m.bytes[2];
    }
    EXPECT_LE(last, full / 8) << "all but silent when the last note ends";
    EXPECT_GT(volumes.size(), 20u) << "a gradual fade";
  }
}

// The fade of one pass or of several: it ends at the end of the last pass, the cut, and begins
// its seconds before it (at the play start when the song is shorter), also when that is more
// than a pass before; from there channel 0's volume only falls.
struct FadeCase {
  uint16_t passes;
  uint16_t seconds;
};

class LoopFadeTest : public LoopLimitTest, public testing::WithParamInterface<FadeCase> {};

TEST_P(LoopFadeTest, TheVolumesFallFromTheFadesSecondsBeforeTheCutToSilenceAtIt) {
  const FadeCase c = GetParam();
  g_engine.loopLimit.passes = c.passes;
  g_engine.loopLimit.fadeSeconds = c.seconds;
  LoadEndlessSong(4);  // a pass of 192 steps: two seconds at 120 beats a minute, 48 a beat
  const RunResult run = Run();
  ASSERT_TRUE(run.finished);
  const uint32_t cut = 192u * c.passes + 1;
  std::vector<TimedMessage> faded;  // channel 0's volumes from the first below the song's 90
  for (const TimedMessage& m : SplitMessages(run.entries)) {
    if (m.port == 0 && m.bytes[0] == 0xB0 && m.bytes[1] == 7 &&
        (m.bytes[2] < 90 || !faded.empty())) {
      faded.push_back(m);
    }
  }
  if (c.seconds == 0) {
    EXPECT_TRUE(faded.empty()) << "no fade";
    return;
  }
  ASSERT_GT(faded.size(), 20u) << "a gradual fade";
  const uint32_t start = cut > 96u * c.seconds ? cut - 96u * c.seconds : 0;
  EXPECT_GE(faded.front().tick, start);
  const uint32_t grid = 96u * c.seconds / 64;  // the fade moves on in 64 steps
  EXPECT_LE(faded.front().tick, start + std::max(3u, grid + 1)) << "the first step down";
  EXPECT_LE(faded.back().tick, cut);
  EXPECT_GE(faded.back().tick, cut - 3) << "the last step down";
  EXPECT_LE(faded.back().bytes[2], 90 / 16);
  for (size_t i = 1; i < faded.size(); ++i) {
    ASSERT_LE(faded[i].bytes[2], faded[i - 1].bytes[2]) << "rises at tick " << faded[i].tick;
  }
}

INSTANTIATE_TEST_SUITE_P(PassesAndSeconds, LoopFadeTest,
                         testing::Values(FadeCase{1, 0}, FadeCase{1, 1}, FadeCase{1, 3},
                                         FadeCase{2, 0}, FadeCase{2, 1}, FadeCase{2, 3},
                                         FadeCase{3, 5}));

}  // namespace
}  // namespace taktor::test
