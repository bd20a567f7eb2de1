// Loops, same-measure references and track errors, as the scan and the interpreters use them.
#include "engine/song/track_flow.h"

#include <vector>

#include "engine/song/song_prepare.h"
#include "tests/song/song_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

class TrackFlowTest : public SongTest {
 protected:
  // Loads a song whose track 0 holds `events`, prepared for playback.
  engine::TrackState& Prepared(const std::vector<Event>& events) {
    SongBuilder song;
    song.Track(0).Events(events);
    song.Track(1).Events({Note(60, 96, 40, 100)});
    EXPECT_EQ(Load(song), 0);
    engine::PrepareSong();
    return Track(0);
  }
  static const uint8_t* EventAt(const engine::TrackState& track, int index) {
    return track.firstEvent + 4 * index;
  }
};

TEST_F(TrackFlowTest, FailedTrackEndsSilentlyAtAStaticEnd) {
  engine::TrackState& track = Prepared({Note(60, 48, 40, 100)});
  engine::FailTrack(track, TRACK_ERR_LINK_CHAIN);
  EXPECT_EQ(track.errorCode, TRACK_ERR_LINK_CHAIN);
  EXPECT_EQ(track.active, 0);
  EXPECT_EQ(g_engine.liveTrackMask.load(), 1u << 1) << "the other track plays on";
  EXPECT_EQ(track.currentEvent, engine::kEndOfTrackEvent);
  EXPECT_EQ(engine::kEndOfTrackEvent[0], 0xFE);
}

TEST_F(TrackFlowTest, SixteenLoopsNestAndTheSeventeenthFails) {
  engine::TrackState& track = Prepared({Note(60, 48, 40, 100)});
  for (int depth = 0; depth < 16; ++depth) {
    track.currentEvent = EventAt(track, 0);
    ASSERT_TRUE(engine::StartLoop(track, 100u + depth)) << "loop " << depth + 1;
    EXPECT_EQ(track.loopDepth, depth + 1);
    const engine::LoopFrame& frame = track.loopStack[depth];
    EXPECT_EQ(frame.loopStart, EventAt(track, 0));
    EXPECT_EQ(frame.loopEnd, nullptr);
    EXPECT_EQ(frame.savedReturn, nullptr);
    EXPECT_EQ(frame.startTick, 100u + depth);
    EXPECT_EQ(frame.remaining, 0);
  }
  EXPECT_FALSE(engine::StartLoop(track, 500));
  EXPECT_EQ(track.errorCode, TRACK_ERR_LOOP_DEPTH);
  EXPECT_EQ(track.active, 0);
  EXPECT_EQ(track.currentEvent, engine::kEndOfTrackEvent);
  EXPECT_EQ(g_engine.liveTrackMask.load() & 1u, 0u);
}

TEST_F(TrackFlowTest, LoopBodyPlaysCountTimesInAll) {
  for (uint8_t count : {1, 2, 3, 255}) {
    engine::TrackState& track = Prepared({LoopStart(), Note(60, 48, 40, 100), LoopEnd(count)});
    track.currentEvent = EventAt(track, 1);
    ASSERT_TRUE(engine::StartLoop(track, 0));
    const uint8_t* after = EventAt(track, 3);
    int passes = 1;
    while (engine::EndLoop(track, after, count) == EventAt(track, 1)) {
      ++passes;
      ASSERT_LE(passes, 300);
    }
    EXPECT_EQ(passes, count);
    EXPECT_EQ(track.loopDepth, 0);
    engine::ReleaseSong();
  }
}

TEST_F(TrackFlowTest, LoopCountZeroRepeatsForEver) {
  engine::TrackState& track = Prepared({LoopStart(), Note(60, 48, 40, 100), LoopEnd(0)});
  track.currentEvent = EventAt(track, 1);
  ASSERT_TRUE(engine::StartLoop(track, 0));
  for (int pass = 0; pass < 1000; ++pass) {
    ASSERT_EQ(engine::EndLoop(track, EventAt(track, 3), 0), EventAt(track, 1));
  }
  EXPECT_EQ(track.loopDepth, 1);
}

TEST_F(TrackFlowTest, LoopEndWithoutLoopIsSkipped) {
  engine::TrackState& track = Prepared({Note(60, 48, 40, 100), LoopEnd(3)});
  EXPECT_EQ(engine::EndLoop(track, EventAt(track, 2), 3), EventAt(track, 2));
  EXPECT_EQ(track.loopDepth, 0);
}

TEST_F(TrackFlowTest, BorrowedMeasureIsParkedWhileALoopRepeats) {
  engine::TrackState& track = Prepared({LoopStart(), Note(60, 48, 40, 100), LoopEnd(2)});
  track.currentEvent = EventAt(track, 1);
  ASSERT_TRUE(engine::StartLoop(track, 0));
  const uint8_t* borrowedReturn = EventAt(track, 0);
  track.sameMeasureReturn = borrowedReturn;
  EXPECT_EQ(engine::EndLoop(track, EventAt(track, 3), 2), EventAt(track, 1));
  EXPECT_EQ(track.sameMeasureReturn, nullptr) << "parked during the repeat";
  EXPECT_EQ(engine::EndLoop(track, EventAt(track, 3), 2), EventAt(track, 3));
  EXPECT_EQ(track.sameMeasureReturn, borrowedReturn) << "restored after the last pass";
}

TEST_F(TrackFlowTest, SameMeasureFollowsToItsTarget) {
  // 0 N, 1 FD, 2 N, 3 FD, 4 FC(1), 5 FC(3): the third boundary is the reference at 4.
  engine::TrackState& track = Prepared({Note(60, 48, 40, 100), MeasureEnd(), Note(62, 48, 40, 100),
                                        MeasureEnd(), SameMeasure(1), SameMeasure(3)});
  const uint8_t* fallback = EventAt(track, 5);
  EXPECT_EQ(engine::FollowSameMeasure(EventAt(track, 4), track, fallback), EventAt(track, 2));
  // Event 5 refers to measure 3, which is the reference at 4: the chain leads on to event 2.
  EXPECT_EQ(engine::FollowSameMeasure(EventAt(track, 5), track, EventAt(track, 6)),
            EventAt(track, 2));
  EXPECT_EQ(track.errorCode, 0);
}

TEST_F(TrackFlowTest, UnresolvedLinkIsLookedUpAtPlayTime) {
  engine::TrackState& track = Prepared({Note(60, 48, 40, 100), MeasureEnd(), SameMeasure(0)});
  uint8_t* reference = track.trackData + 44 + 8;
  engine::WriteU16(reference + 2, 0);  // as if preparation had never resolved it
  EXPECT_EQ(engine::FollowSameMeasure(reference, track, reference + 4), EventAt(track, 0));
}

TEST_F(TrackFlowTest, LinkPointingOutsideTheTrackIsNotFollowed) {
  engine::TrackState& track = Prepared(
      {Note(60, 48, 40, 100), MeasureEnd(), Note(62, 48, 40, 100), MeasureEnd(), SameMeasure(1)});
  uint8_t* reference = track.trackData + 44 + 16;
  engine::WriteU16(reference + 2, 0xFFF0);  // bits 8-9 of the measure stay 0
  EXPECT_EQ(engine::FollowSameMeasure(reference, track, reference + 4), EventAt(track, 2))
      << "measure 1 is looked up instead";
}

TEST_F(TrackFlowTest, MissingMeasureContinuesAfterTheReferenceWithNothingToReturnTo) {
  engine::TrackState& track = Prepared({SameMeasure(12), Note(60, 48, 40, 100)});
  const uint8_t* after = EventAt(track, 1);
  track.sameMeasureReturn = after;  // set before the lookup, as the readers do
  EXPECT_EQ(engine::FollowSameMeasure(EventAt(track, 0), track, after), after);
  EXPECT_EQ(track.sameMeasureReturn, nullptr);
}

TEST_F(TrackFlowTest, TargetRightAfterTheReferenceIsABorrowedMeasure) {
  // Event 0 links to offset 48, the event right after it.
  engine::TrackState& track = Prepared({Cmd(0xFC, 0, 48, 0), Note(60, 48, 40, 100), MeasureEnd()});
  const uint8_t* after = EventAt(track, 1);
  track.sameMeasureReturn = after;
  EXPECT_EQ(engine::FollowSameMeasure(EventAt(track, 0), track, after), after);
  EXPECT_EQ(track.sameMeasureReturn, after) << "a found measure keeps its return";
}

// A note and a measure end, then n references at events 2..n+1. The reference at event p is
// the p-th measure boundary, so measure p + 1 is the next reference; each one points at the
// next, and the last one at measure 0, the note. Following the first meets n - 1 references.
std::vector<Event> ReferenceChain(int n) {
  std::vector<Event> events = {Note(60, 48, 40, 100), MeasureEnd()};
  for (int p = 2; p < n + 1; ++p) {
    events.push_back(SameMeasure(static_cast<uint16_t>(p + 1)));
  }
  events.push_back(SameMeasure(0));
  return events;
}

TEST_F(TrackFlowTest, ChainOf999LinksIsFollowedAndOf1000Fails) {
  {
    engine::TrackState& track = Prepared(ReferenceChain(1000));
    EXPECT_EQ(engine::FollowSameMeasure(EventAt(track, 2), track, EventAt(track, 3)),
              EventAt(track, 0));
    EXPECT_EQ(track.errorCode, 0);
    engine::ReleaseSong();
  }
  engine::TrackState& track = Prepared(ReferenceChain(1001));
  EXPECT_EQ(engine::FollowSameMeasure(EventAt(track, 2), track, EventAt(track, 3)),
            engine::kEndOfTrackEvent);
  EXPECT_EQ(track.errorCode, TRACK_ERR_LINK_CHAIN);
  EXPECT_EQ(track.active, 0);
  EXPECT_EQ(g_engine.liveTrackMask.load() & 1u, 0u);
}

TEST_F(TrackFlowTest, ReferenceToItselfFailsAsAnEndlessChain) {
  // Event 1 is measure 1's start (after the FD) and refers to measure 1.
  engine::TrackState& track = Prepared({MeasureEnd(), SameMeasure(1), Note(60, 48, 40, 100)});
  EXPECT_EQ(engine::FollowSameMeasure(EventAt(track, 1), track, EventAt(track, 2)),
            engine::kEndOfTrackEvent);
  EXPECT_EQ(track.errorCode, TRACK_ERR_LINK_CHAIN);
}

}  // namespace
}  // namespace taktor::test
