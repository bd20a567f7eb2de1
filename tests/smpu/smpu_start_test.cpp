// Playing from inside a song on the S-MPU path: the driver hears the resets, the chase as
// sequencer words, and then exactly the song from the point on, at its tempo there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/smpu/smpu_fixture.h"
#include "tests/support/chase_check.h"
#include "tests/support/chase_songs.h"

namespace taktor::test {
namespace {

class SmpuStartTest : public SmpuEngineTest {
 protected:
  std::vector<std::vector<Heard>> PlayToEnd() {
    midi_.ClearMessages();
    EXPECT_EQ(PlaySmpu(), 0);
    EXPECT_TRUE(PlayToEnd(120000));
    const auto recorded = midi_.Messages();
    EXPECT_EQ(TaktorStop(kSmpuClient, 1), 0);
    return {HeardBy(recorded, kOutA), HeardBy(recorded, kOutB)};
  }
  using SmpuEngineTest::PlayToEnd;
};

TEST_F(SmpuStartTest, PlayFromAMeasureHearsTheChaseThenTheSong) {
  const SongBuilder song = ChaseSong();
  const std::string path = song.WriteTemp(Name());
  ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_LOOP_PASSES, kChaseSongLoopPasses), 0);
  ASSERT_EQ(TaktorLoad(kSmpuClient, path.c_str()), 0);
  const auto whole = PlayToEnd();
  for (uint32_t measure : {3u, 5u}) {
    SCOPED_TRACE("measure " + std::to_string(measure));
    const SongPart part = SongMessagesFrom(path.c_str(), 1 + (measure - 1) * kChaseMeasureSteps);
    ASSERT_EQ(TaktorSetLong(kSmpuClient, PROP_START_MEASURE, measure), 0);
    const auto from = PlayToEnd();
    for (int port = 0; port < 2; ++port) {
      ExpectHeardLikeWhole(whole[port], from[port], part.messages[port], port);
    }
  }
}

}  // namespace
}  // namespace taktor::test
