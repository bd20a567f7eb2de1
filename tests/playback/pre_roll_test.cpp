// The reset pre-roll a play start puts ahead of the song: what each device receives, when, and
// that both ports reach the song together however different their resets are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/playback/playback_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

struct Expected {
  uint32_t atMs;  // on the pre-roll's clock (0: with the first pass)
  std::vector<uint8_t> bytes;
};

struct PreRollCase {
  const char* name;
  std::vector<int16_t> ports;
  uint32_t maskA, maskB;
  std::vector<Expected> deviceA, deviceB;  // deviceB: the second id, when there is one
  uint32_t lengthMs;
};

class PreRollTest : public PlaybackTest {
 protected:
  // One note at the start on each port, so that both rings carry song data after the pre-roll.
  void LoadTwoPortSong() {
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0x00).Events({Note(60, 48, 40, 100)});
    song.Track(1).Channel(0x10).Events({Note(64, 48, 40, 100)});
    ASSERT_EQ(Load(song), 0);
  }

  void Check(const PreRollCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TaktorSetLong(kClient, kPropResetMaskA, c.maskA), 0);
    ASSERT_EQ(TaktorSetLong(kClient, kPropResetMaskB, c.maskB), 0);
    ASSERT_EQ(Play(c.ports), 0);
    ASSERT_TRUE(AdvancePastPreRoll());
    EXPECT_EQ(time_.NowMs(), PreRollClockMs() + c.lengthMs) << "pre-roll length";
    EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING) << "both rings reached the song together";

    const auto check = [&](int32_t device, const std::vector<Expected>& expected) {
      SCOPED_TRACE("device " + std::to_string(device));
      const auto messages = MessagesFor(device);
      ASSERT_EQ(messages.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].timeMs, std::max(FirstPassMs(), PreRollClockMs() + expected[i].atMs))
            << i;
        EXPECT_EQ(messages[i].bytes, expected[i].bytes) << i;
      }
    };
    check(c.ports[0], c.deviceA);
    if (c.ports.size() > 1 && c.ports[1] != c.ports[0]) {
      check(c.ports[1], c.deviceB);
    }
    for (int32_t d = 0; d < kDeviceCount; ++d) {
      if (d != c.ports[0] && (c.ports.size() < 2 || d != c.ports[1])) {
        EXPECT_TRUE(MessagesFor(d).empty()) << d;
      }
    }
  }
};

TEST_F(PreRollTest, BothPortsTakeEquallyLongWhateverTheirMasks) {
  const auto groups = ResetBytes::AllChannelGroups(0, false);
  const auto groupsWithControllers = ResetBytes::AllChannelGroups(0, true);
  const auto volumes = ResetBytes::Volumes(127);
  const PreRollCase cases[] = {
      {"no resets on either port",
       {0, 1},
       0,
       0,
       {{0, groups}, {10, volumes}},
       {{0, groups}, {10, volumes}},
       20},
      // Port A: 10 ms, then 590 ms to match port B's two 300 ms pauses; both last 610 ms.
      {"mask 0 beside GM and GS",
       {0, 1},
       0,
       RESET_GM | RESET_GS,
       {{0, groups}, {600, volumes}},
       {{0, Concat({groups, ResetBytes::Gm()})}, {300, ResetBytes::Gs()}, {600, volumes}},
       610},
      {"all resets on port A only",
       {2, 3},
       RESET_GM | RESET_GS | RESET_ALL_CONTROLLERS,
       0,
       {{0, Concat({groupsWithControllers, ResetBytes::Gm()})},
        {300, ResetBytes::Gs()},
        {600, volumes}},
       {{0, groups}, {600, volumes}},
       610},
      {"GS only",
       {0, 1},
       RESET_GS,
       RESET_GS,
       {{0, Concat({groups, ResetBytes::Gs()})}, {300, volumes}},
       {{0, Concat({groups, ResetBytes::Gs()})}, {300, volumes}},
       310},
      // One device for both ports: its messages go out once, port B's ring only waits.
      {"both ports on one device",
       {1, 1},
       RESET_GM,
       RESET_GS,
       {{0, Concat({groups, ResetBytes::Gm()})}, {300, volumes}},
       {},
       310},
      {"one-entry port list", {2}, 0, RESET_GM | RESET_GS, {{0, groups}, {10, volumes}}, {}, 20},
  };
  for (const PreRollCase& c : cases) {
    LoadTwoPortSong();
    midi_.ClearMessages();
    Check(c);
    ASSERT_EQ(TaktorStop(kClient, 1), 0);
  }
}

TEST_F(PreRollTest, SongTimeStartsWhenThePreRollEnds) {
  LoadTwoPortSong();
  ASSERT_EQ(Play({0, 1}), 0);
  time_.Advance(Interval() * 3);  // well inside the pre-roll
  EXPECT_EQ(g_engine.preRollDone, 0);
  EXPECT_EQ(g_engine.playedTicks.load(), 0u);
  EXPECT_EQ(g_engine.elapsedMs.load(), 0u);
  ASSERT_TRUE(AdvancePastPreRoll());
  EXPECT_EQ(g_engine.elapsedMs.load(), 0u);
  EXPECT_EQ(g_engine.lastTime, time_.NowMs());
  EXPECT_EQ(g_engine.portCountdown[0], 1);
  EXPECT_EQ(g_engine.portCountdown[1], 1);
}

}  // namespace
}  // namespace taktor::test
