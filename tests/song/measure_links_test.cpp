// Measure lookup and the resolution of same-measure references at preparation.
#include <vector>

#include "engine/song/song_prepare.h"
#include "tests/song/song_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Events as they sit in a track: 4 bytes each, ending with an end event.
std::vector<uint8_t> EventBytes(const std::vector<Event>& events) {
  std::vector<uint8_t> bytes;
  for (const Event& e : events) {
    bytes.insert(bytes.end(), {e.command, e.step, e.gate, e.velocity});
  }
  return bytes;
}

TEST(FindMeasureTest, CountsMeasureEndsAndSameMeasureEvents) {
  // Boundaries: FD at 2, FC at 4, FD at 6, FD at 8. Measure k starts after the k-th boundary,
  // except that a same-measure event that is the k-th boundary is itself the start.
  const std::vector<uint8_t> track =
      EventBytes({Note(60, 48, 40, 100), Note(62, 48, 40, 100), MeasureEnd(), Note(64, 48, 40, 100),
                  SameMeasure(0), Note(65, 48, 40, 100), MeasureEnd(), Note(67, 48, 40, 100),
                  MeasureEnd(), End()});
  const uint8_t* first = track.data();
  const uint8_t* fallback = first + 1;  // any recognisable pointer
  const struct {
    int measure;
    int eventIndex;  // -1: the fallback
  } cases[] = {{-5, 0}, {0, 0}, {1, 3}, {2, 4}, {3, 7}, {4, 9}, {5, -1}, {1023, -1}};
  for (const auto& c : cases) {
    const uint8_t* expected = c.eventIndex < 0 ? fallback : first + 4 * c.eventIndex;
    EXPECT_EQ(engine::FindMeasure(c.measure, first, fallback), expected) << "measure " << c.measure;
  }
  EXPECT_EQ(engine::FindMeasure(5, first, nullptr), nullptr);
}

class SameMeasureLinkTest : public SongTest {
 protected:
  uint16_t LinkAt(int t, int eventIndex) const {
    return engine::ReadU16(g_engine.songBlock->trackSlots[t].pointer + 44 + 4 * eventIndex + 2);
  }
};

TEST_F(SameMeasureLinkTest, ReferencesBecomeOffsetsOfTheirTargets) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 48, 40, 100), MeasureEnd(),  // measure 0 = events 0..1
                        Note(62, 48, 40, 100), MeasureEnd(),  // measure 1 = events 2..3
                        SameMeasure(1),                       // 4
                        SameMeasure(0),                       // 5
                        SameMeasure(2),                       // 6: its target is event 4
                        SameMeasure(40)});                    // 7: no such measure
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(LinkAt(0, 4), 44 + 4 * 2);
  EXPECT_EQ(LinkAt(0, 5), 44);
  EXPECT_EQ(LinkAt(0, 6), 44 + 4 * 4);
  EXPECT_EQ(LinkAt(0, 7) & 0xFFFC, 0) << "left unresolved";
}

TEST_F(SameMeasureLinkTest, HighBitsOfTheMeasureNumberAreKept) {
  std::vector<Event> events(300, MeasureEnd());
  events.push_back(SameMeasure(0x101));  // bits 8-9 of the measure in the link's bits 0-1
  SongBuilder song;
  song.Track(2).Events(events);
  ASSERT_EQ(Load(song), 0);
  uint16_t link = LinkAt(2, 300);
  EXPECT_EQ(link & 0x3, 0x1);
  EXPECT_EQ(link & 0xFFFC, 44 + 4 * 0x101);
  const uint8_t* event = g_engine.songBlock->trackSlots[2].pointer + 44 + 4 * 300;
  EXPECT_EQ(engine::ReadU16(event + 1) & 0x3FF, 0x101) << "the measure number still reads";
}

TEST_F(SameMeasureLinkTest, PreparingAgainChangesNothing) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 48, 40, 100), MeasureEnd(), SameMeasure(0), SameMeasure(1),
                        SameMeasure(77), Note(62, 48, 40, 100), MeasureEnd(), SameMeasure(4)});
  ASSERT_EQ(Load(song), 0);
  const uint8_t* track = g_engine.songBlock->trackSlots[0].pointer;
  const std::vector<uint8_t> once(track, track + engine::ReadU16(track));
  engine::PrepareSong();
  engine::ResolveSameMeasureLinks(Track(0).trackData, Track(0).firstEvent);
  EXPECT_EQ(std::vector<uint8_t>(track, track + once.size()), once);
}

TEST_F(SameMeasureLinkTest, LinkAlreadyInTheFileIsLeftAsItIs) {
  SongBuilder song;
  // A link of 52 (event 2) although measure 0 starts at 44.
  song.Track(0).Events(
      {Note(60, 48, 40, 100), MeasureEnd(), Note(62, 48, 40, 100), Cmd(0xFC, 0, 52, 0)});
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(LinkAt(0, 3), 52);
}

TEST_F(SameMeasureLinkTest, LinkOutsideTheTrackIsResolvedLikeAMissingOne) {
  SongBuilder song;
  // Links of 0xFFF0 in a track of 68 bytes: to measure 1 (events 2..3) and to measure 9.
  song.Track(0).Events({Note(60, 48, 40, 100), MeasureEnd(), Note(62, 48, 40, 100), MeasureEnd(),
                        Cmd(0xFC, 1, 0xF0, 0xFF), Cmd(0xFC, 9, 0xF0, 0xFF)});
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(LinkAt(0, 4), 44 + 4 * 2);
  EXPECT_EQ(LinkAt(0, 5), 0xFFF0) << "nothing to link to: left as it is";
}

}  // namespace
}  // namespace taktor::test
