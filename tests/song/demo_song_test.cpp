// The bundled demo song loads, its tracks stay in step bar for bar, and it lasts between one
// minute and a minute and a half.
#include "tools/demo_song/demo_song.h"

#include <cstring>

#include "tests/song/song_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;
using tools::ComposeDemoSong;

// Loads the composed demo song through the engine's loader before each test and checks the
// prepared state in g_engine: track lengths, total time, header values and measure references. The
// length arithmetic rests on bars of 4 x 48 = 192 ticks after a set-up stretch of 24.
constexpr uint32_t kSetUpTicks = 24;
constexpr uint32_t kBars = 36;

class DemoSongTest : public SongTest {
 protected:
  void SetUp() override {
    // The base fixture resets the engine state, so it has to run before the load, whose result it
    // would wipe.
    SongTest::SetUp();
    ASSERT_EQ(Load(ComposeDemoSong()), 0);
  }
};

TEST_F(DemoSongTest, TracksEndTogetherAfterThirtySixBars) {
  const uint32_t songTicks = 1 + kSetUpTicks + kBars * 192;
  for (int t : {tools::kMelodyTrack, tools::kStringsTrack, tools::kBassTrack, tools::kDrumTrack}) {
    EXPECT_EQ(Track(t).lengthTicks, songTicks) << "track " << t;
    EXPECT_EQ(Track(t).errorCode, 0) << "track " << t;
  }
  EXPECT_EQ(Track(tools::kPianoTrack).lengthTicks, songTicks - 192) << "rests in the last bar";
}

TEST_F(DemoSongTest, LastsBetweenSixtyAndNinetySecondsAndSlowsDownAtTheEnd) {
  const uint32_t lengthUs = g_engine.songLengthUs;
  EXPECT_GE(lengthUs, 60'000'000u);
  EXPECT_LE(lengthUs, 90'000'000u);
  // 60000000 / 5760 truncates to 10416 us a tick, so the 6937 ticks take 72255792 us at an even
  // tempo.
  const uint32_t atSongTempo = (1 + kSetUpTicks + kBars * 192) * (60000000u / (120 * 48));
  EXPECT_GT(lengthUs, atSongTempo + 2'000'000u) << "the coda is played slower";
}

TEST_F(DemoSongTest, HeaderAndTrackSetUp) {
  const uint8_t* header = g_engine.songBlock->header;
  EXPECT_EQ(
      std::memcmp(header + 32, "\x96\xE9\x96\xBE\x82\xAF\x82\xCC\x83\x65\x81\x5B\x83\x7D", 14), 0)
      << "the title starts with its Shift-JIS bytes";
  EXPECT_EQ(g_engine.timebase, 48);
  EXPECT_EQ(g_engine.loadedTempo, 120);
  EXPECT_EQ(g_engine.songBlock->userExclusiveLength[0], 9);
  EXPECT_EQ(g_engine.playableTracks, (1u << tools::kDemoTrackCount) - 1);
  EXPECT_EQ(Track(tools::kDrumTrack).channel, 9);
  EXPECT_EQ(Track(tools::kDrumTrack).keyShift, 0);
}

TEST_F(DemoSongTest, MelodyBorrowsMeasuresThatExist) {
  const engine::TrackState& melody = Track(tools::kMelodyTrack);
  int references = 0;
  for (const uint8_t* e = melody.firstEvent; e[0] != 0xFE; e += 4) {
    if (e[0] == 0xFC) {
      ++references;
      // The low two bits belong to the measure number and are masked off. Events start 44 bytes
      // into the track, so a smaller offset means no target was found.
      EXPECT_GE(engine::ReadU16(e + 2) & 0xFFFC, 44) << "resolved at preparation";
    }
  }
  EXPECT_EQ(references, 3);
}

}  // namespace
}  // namespace taktor::test
