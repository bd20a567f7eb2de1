// Solo and transpose on the S-MPU path, set through the property exports before play: the word
// path strikes only the soloed channels, moves the keys of all but the drum channel, and ends
// every note on the key it struck.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "tests/smpu/smpu_fixture.h"

namespace taktor::test {
namespace {

// (channel, key, on) of every note message the device received, in order.
using Note3 = std::tuple<int, int, bool>;

class SmpuMixTest : public SmpuEngineTest {
 protected:
  std::vector<Note3> Notes(int32_t device) const {
    std::vector<Note3> out;
    for (const auto& m : midi_.Messages()) {
      if (m.deviceId != device || m.bytes.size() != 3) {
        continue;
      }
      const int kind = m.bytes[0] & 0xF0;
      if (kind == 0x90 || kind == 0x80) {
        out.emplace_back(m.bytes[0] & 0x0F, m.bytes[1], kind == 0x90 && m.bytes[2] != 0);
      }
    }
    return out;
  }
};

TEST_F(SmpuMixTest, SoloedChannelsSoundTransposedExceptTheDrums) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  song.Track(0).Channel(0).Events({Note(60, 48, 24, 100), Note(61, 48, 24, 100)});
  song.Track(1).Channel(1).Events({Note(62, 48, 24, 100), Note(63, 48, 24, 100)});
  song.Track(2).Channel(9).Events({Note(36, 48, 24, 100)});
  ASSERT_EQ(Load(song), 0);
  ASSERT_EQ(TaktorSetLong(kSmpuClient, PROP_SOLO_A, 0x0202), 0);  // A2 and A10
  ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_TRANSPOSE, static_cast<uint16_t>(-4)), 0);
  ASSERT_EQ(PlaySmpu(), 0);
  ASSERT_TRUE(PlayToEnd());
  std::vector<Note3> notes = Notes(kOutA);
  const std::vector<Note3> ons = {{1, 58, true}, {9, 36, true}, {1, 59, true}};
  std::vector<Note3> struck;
  std::copy_if(notes.begin(), notes.end(), std::back_inserter(struck),
               [](const Note3& n) { return std::get<2>(n); });
  EXPECT_EQ(struck, ons);
  // Every note struck ends on its own key, and nothing else ends.
  for (const Note3& on : ons) {
    EXPECT_EQ(
        std::count(notes.begin(), notes.end(), Note3{std::get<0>(on), std::get<1>(on), false}), 1)
        << std::get<0>(on) << "/" << std::get<1>(on);
  }
  EXPECT_EQ(notes.size(), 2 * ons.size());
}

TEST_F(SmpuMixTest, PropertiesKeepTheirValuesAndRefuseTransposesBeyondTwoOctaves) {
  struct Case {
    int16_t transpose;
    int16_t result;
    int16_t reads;
  };
  for (const Case& c : {Case{24, 0, 24}, Case{-24, 0, -24}, Case{25, ERR_OUT_OF_RANGE, -24},
                        Case{-25, ERR_OUT_OF_RANGE, -24}, Case{0, 0, 0}}) {
    EXPECT_EQ(TaktorSetWord(kSmpuClient, PROP_TRANSPOSE, static_cast<uint16_t>(c.transpose)),
              c.result)
        << c.transpose;
    uint16_t value = 0;
    ASSERT_EQ(TaktorGetWord(kSmpuClient, PROP_TRANSPOSE, &value), 0);
    EXPECT_EQ(static_cast<int16_t>(value), c.reads) << c.transpose;
  }
  const uint16_t ids[] = {PROP_MUTE_A, PROP_MUTE_B, PROP_SOLO_A, PROP_SOLO_B};
  for (uint16_t id : ids) {
    ASSERT_EQ(TaktorSetLong(kSmpuClient, id, 0x12345 + id), 0);
  }
  for (uint16_t id : ids) {
    uint32_t value = 0;
    ASSERT_EQ(TaktorGetLong(kSmpuClient, id, &value), 0);
    EXPECT_EQ(value, (0x12345u + id) & 0xFFFF) << std::hex << id;  // 16 channels a port
  }
  ASSERT_EQ(TaktorSetLong(kSmpuClient, PROP_TRACK_MUTE, 0x80000001), 0);
  ASSERT_EQ(TaktorSetLong(kSmpuClient, PROP_TRACK_MUTE_HIGH, 0xFF), 0);
  uint32_t low = 0, high = 0;
  ASSERT_EQ(TaktorGetLong(kSmpuClient, PROP_TRACK_MUTE, &low), 0);
  ASSERT_EQ(TaktorGetLong(kSmpuClient, PROP_TRACK_MUTE_HIGH, &high), 0);
  EXPECT_EQ(low, 0x80000001u);
  EXPECT_EQ(high, 0x0Fu);  // tracks 33-36
}

}  // namespace
}  // namespace taktor::test
