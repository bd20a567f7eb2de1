// The S-MPU driver on its manual clock times a song as every other output does: the songs of the
// clock table, played through the software S-MPU, reach the recording device with the exact
// times of the written tempo (each message's due time), within a microsecond.
#include <gtest/gtest.h>

#include <vector>

#include "tests/smpu/smpu_fixture.h"
#include "tests/support/clock_songs.h"

namespace taktor::test {
namespace {

class SmpuClockTest : public SmpuEngineTest, public ::testing::WithParamInterface<ClockSong> {};

TEST_P(SmpuClockTest, DriverOnItsManualClock) {
  ASSERT_EQ(Load(BuildClockSong(GetParam(), false)), 0);
  if (GetParam().spinTempo != 0) {
    ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_SONG_TEMPO, GetParam().spinTempo), 0);
  }
  ASSERT_EQ(PlaySmpu({DEVICE_ID_SMPU1_A}), 0);
  ASSERT_TRUE(PlayToEnd(4000000));
  std::vector<Onset> sent;
  for (const auto& m : midi_.Messages()) {
    if (m.deviceId != kOutA) {
      continue;
    }
    const size_t before = sent.size();
    AddNoteOns(m.bytes, m.dueUs, sent);
    if (sent.size() != before) {
      ASSERT_NE(m.dueUs, 0u) << "a note without its due time";
    }
  }
  ExpectExactOnsets(GetParam(), sent, [](size_t) { return 1.0; });
}

INSTANTIATE_TEST_SUITE_P(Songs, SmpuClockTest, testing::ValuesIn(ClockSongs()),
                         [](const testing::TestParamInfo<ClockSong>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace taktor::test
