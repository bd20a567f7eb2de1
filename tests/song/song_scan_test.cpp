// The song scan: song length in ticks and microseconds, with tempo changes, loops,
// same-measure references and track errors.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/song/song_prepare.h"
#include "engine/song/tempo_map.h"
#include "tests/song/song_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Microseconds per tick at timebase 48 and tempo 120: at 100 % and at 50 %.
constexpr uint32_t kFull = 10416;
constexpr uint32_t kHalf = 20833;

std::vector<Event> Quarters(int n, uint8_t key = 60) {
  return std::vector<Event>(n, Note(key, 48, 40, 100));
}

std::vector<Event> Concat(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

class ScanTest : public SongTest {
 protected:
  // Loads a song of timebase 48 and tempo 120 whose track 0 holds `events`.
  void LoadTrack0(const std::vector<Event>& events) {
    SongBuilder song;
    song.Track(0).Events(events);
    ASSERT_EQ(Load(song), 0);
  }
  static uint64_t LengthUs() { return g_engine.songLengthUs; }
};

TEST_F(ScanTest, EightQuarterNotes) {
  LoadTrack0(Quarters(8));
  EXPECT_EQ(Track(0).lengthTicks, 385u) << "start delay 1 + 8 x 48";
  EXPECT_EQ(LengthUs(), 4010160u);
  EXPECT_EQ(g_engine.songLengthNowUs.load(), 4010160u);
}

TEST_F(ScanTest, TempoChangeToHalfAtTick193) {
  LoadTrack0(Concat({Quarters(4), {Tempo(32)}, Quarters(4)}));
  EXPECT_EQ(Track(0).lengthTicks, 385u);
  EXPECT_EQ(LengthUs(), 193 * kFull + 192 * kHalf);
}

TEST_F(ScanTest, TempoChangeOnTheFirstTickFollowsTheInitialEntry) {
  LoadTrack0(Concat({{Tempo(32)}, Quarters(8)}));
  EXPECT_EQ(LengthUs(), 1 * kFull + 384 * kHalf);
}

TEST_F(ScanTest, TempoChangesAtTheSameTickKeepTheLastOne) {
  LoadTrack0(Concat({Quarters(2), {Tempo(128), Tempo(32)}, Quarters(2)}));
  EXPECT_EQ(LengthUs(), 97 * kFull + 96 * kHalf);
}

TEST_F(ScanTest, TempoChangeInAMutedTrackCounts) {
  SongBuilder song;
  song.Track(0).Muted().Events({Note(60, 96, 40, 100), Tempo(32), Note(60, 96, 40, 100)});
  song.Track(1).Events(Quarters(8));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(LengthUs(), 97 * kFull + 288 * kHalf);
}

TEST_F(ScanTest, GradualTempoChangeMovesOneStepPerTick) {
  // From 64 down to 32 by 8 per tick: ratios 56, 48, 40 and 32 on ticks 1 to 4.
  LoadTrack0(Concat({{Tempo(32, 0, 8)}, Quarters(2)}));
  uint32_t ramp = 0;
  for (int ratio : {56, 48, 40, 32}) {
    ramp += 3840000000u / (ratio * 120 * 48);
  }
  EXPECT_EQ(LengthUs(), 1 * kFull + ramp + (97 - 5) * kHalf);
  EXPECT_EQ(g_engine.tempoRatio.load(), 64) << "the end entry is at 100 %";
}

TEST_F(ScanTest, GradualChangeCutShortByTheNextEntry) {
  // Up from 64 to 128 by 1 per tick, but a jump to 32 comes 3 ticks later.
  LoadTrack0({Tempo(128, 3, 1), Tempo(32), Note(60, 48, 40, 100)});
  uint32_t ramp = 0;
  for (int ratio : {65, 66, 67}) {
    ramp += 3840000000u / (ratio * 120 * 48);
  }
  EXPECT_EQ(LengthUs(), 1 * kFull + ramp + 48 * kHalf);
}

TEST_F(ScanTest, LoopRepeatsAddTheirLengthAtTheLoopEnd) {
  const struct {
    uint8_t count;
    uint32_t ticks;  // 1 + intro 48 + body 96 x count + outro 48
  } cases[] = {{1, 1 + 48 + 96 + 48}, {2, 1 + 48 + 192 + 48}, {3, 1 + 48 + 288 + 48}};
  for (const auto& c : cases) {
    LoadTrack0(Concat({Quarters(1), {LoopStart()}, Quarters(2), {LoopEnd(c.count)}, Quarters(1)}));
    EXPECT_EQ(Track(0).lengthTicks, c.ticks) << "count " << int(c.count);
    EXPECT_EQ(LengthUs(), c.ticks * kFull) << "count " << int(c.count);
    engine::ReleaseSong();
  }
}

TEST_F(ScanTest, NestedLoopsMultiply) {
  LoadTrack0(
      Concat({{LoopStart(), LoopStart()}, Quarters(1), {LoopEnd(3)}, Quarters(1), {LoopEnd(2)}}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 2 * (3 * 48 + 48));
}

TEST_F(ScanTest, EndlessLoopOnTheOnlyLiveTrackEndsTheScanAtTheLoopEnd) {
  LoadTrack0(Concat({Quarters(1), {LoopStart()}, Quarters(2), {LoopEnd(0)}, Quarters(5)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 48 + 96);
  EXPECT_EQ(LengthUs(), (1 + 48 + 96) * kFull);
  EXPECT_EQ(g_engine.liveTrackMask.load(), 0u);
}

TEST_F(ScanTest, EndlessLoopBesideALongerTrackReadsOnAfterTheLoop) {
  SongBuilder song;
  song.Track(0).Events(Concat({{LoopStart()}, Quarters(1), {LoopEnd(0)}, Quarters(2)}));
  song.Track(1).Events(Quarters(10));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 48 + 96);
  EXPECT_EQ(Track(1).lengthTicks, 1u + 480);
}

TEST_F(ScanTest, TempoChangesInsideALoopCountOncePerPass) {
  // Each pass: a quarter at 50 %, then a quarter at 100 %.
  LoadTrack0(Concat({{LoopStart(), Tempo(32)},
                     Quarters(1),
                     {Tempo(64)},
                     Quarters(1),
                     {LoopEnd(3)},
                     Quarters(1)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 3 * 96 + 48);
  EXPECT_EQ(LengthUs(), 1 * kFull + 3 * (48 * kHalf + 48 * kFull) + 48 * kFull);
}

TEST_F(ScanTest, EndlessLoopWithATempoChangeInsideEndsLikeAnyEndlessLoop) {
  LoadTrack0(Concat({{LoopStart(), Tempo(32)}, Quarters(2), {LoopEnd(0)}, Quarters(2)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 96);
  EXPECT_EQ(LengthUs(), 1 * kFull + 96 * kHalf);
}

TEST_F(ScanTest, LoopsThatWouldPlayForDaysAreCountedWithoutWalkingThem) {
  // Four nested loops of 255 passes around a tempo change: walked pass by pass this would be
  // billions of passes. Once a pass can change the tempo map no more, the rest are counted;
  // the other track is scanned as usual.
  SongBuilder song;
  song.Track(0).Events({LoopStart(), LoopStart(), LoopStart(), LoopStart(), Tempo(64),
                        Note(60, 1, 1, 100), LoopEnd(255), LoopEnd(255), LoopEnd(255), LoopEnd(255),
                        Note(60, 48, 40, 100)});
  song.Track(1).Events(Quarters(2));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(Track(0).errorCode, 0);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 255u * 255 * 255 * 255 + 48);
  EXPECT_EQ(Track(1).lengthTicks, 1u + 96);
}

TEST_F(ScanTest, MissingMeasuresReferencedInLongLoopsOfALongTrackEndTheScanPromptly) {
  // The same loops around a reference to a measure the track does not have, in a track of
  // thousands of events: every pass must find out at once that there is nothing to borrow.
  std::vector<Event> events = {LoopStart(),  LoopStart(),       LoopStart(),         LoopStart(),
                               Tempo(64),    SameMeasure(1000), Note(60, 1, 1, 100), LoopEnd(255),
                               LoopEnd(255), LoopEnd(255),      LoopEnd(255)};
  events.insert(events.end(), 8000, Cmd(0xF6));
  SongBuilder song;
  song.Track(0).Events(events);
  song.Track(1).Events(Quarters(2));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(Track(0).errorCode, 0);
  EXPECT_EQ(Track(0).sameMeasureReturn, nullptr);
  EXPECT_EQ(Track(1).lengthTicks, 1u + 96);
}

TEST_F(ScanTest, SeventeenthLoopStartStopsOnlyThatTrack) {
  SongBuilder song;
  song.Track(0).Events(
      Concat({Quarters(1), std::vector<Event>(17, LoopStart()), Quarters(4), {LoopEnd(2)}}));
  song.Track(1).Events(Quarters(3));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(Track(0).errorCode, TRACK_ERR_LOOP_DEPTH);
  EXPECT_EQ(Track(0).active, 0);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 48) << "the track ends where it failed";
  EXPECT_EQ(Track(1).lengthTicks, 1u + 144);
  EXPECT_EQ(Track(1).errorCode, 0);
  EXPECT_EQ(LengthUs(), 145 * kFull);
}

TEST_F(ScanTest, SameMeasureReferencePlaysTheBorrowedMeasure) {
  LoadTrack0(Concat({Quarters(2), {MeasureEnd(), SameMeasure(0)}, Quarters(1)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 96 + 96 + 48);
}

TEST_F(ScanTest, ReferenceToAMissingMeasureIsPassedOver) {
  // Without a measure to borrow there is nothing to return to: the measure end after the
  // reference does not lead back to it.
  LoadTrack0(Concat({{SameMeasure(9)}, Quarters(1), {MeasureEnd()}, Quarters(1)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 96);
  EXPECT_EQ(Track(0).sameMeasureReturn, nullptr);
}

TEST_F(ScanTest, ReferenceChainOf1000LinksStopsTheTrack) {
  std::vector<Event> events = {Note(60, 48, 40, 100), MeasureEnd()};
  for (int p = 2; p < 1002; ++p) {
    events.push_back(SameMeasure(static_cast<uint16_t>(p + 1)));  // the next reference
  }
  events.push_back(SameMeasure(0));
  SongBuilder song;
  song.Track(0).Events(events);
  song.Track(1).Events(Quarters(2));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(Track(0).errorCode, TRACK_ERR_LINK_CHAIN);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 48);
  EXPECT_EQ(Track(1).lengthTicks, 1u + 96);
}

TEST_F(ScanTest, ChannelSwitchedOffOnTheOnlyLiveTrackEndsTheScan) {
  LoadTrack0(Concat({Quarters(1), {Cmd(0xE6, 48, 0)}, Quarters(3)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 96);
  EXPECT_EQ(Track(0).channel, 0xFF);
}

TEST_F(ScanTest, ChannelChangeWithinRangeKeepsTheTrackLive) {
  LoadTrack0(Concat({Quarters(1), {Cmd(0xE6, 48, 20)}, Quarters(3)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 48 * 5);
}

TEST_F(ScanTest, MarkersAndContinuationsTakeNoTime) {
  LoadTrack0({Note(60, 48, 40, 100), Cmd(0xF5, 99), Cmd(0xF6, 99), Cmd(0x98, 12, 0, 0),
              Cmd(0xF7, 99, 0x41, 0x10), Cmd(0xFD, 99), Cmd(0xEB, 6, 7, 100), Cmd(0x85, 5)});
  EXPECT_EQ(Track(0).lengthTicks, 1u + 48 + 12 + 6 + 5);
}

TEST_F(ScanTest, SongLengthIsTheLongestTrack) {
  SongBuilder song;
  song.Track(0).Events(Quarters(3));
  song.Track(5).StepShift(-2).Events(Quarters(2));
  song.Track(9).StepShift(20).Events(Quarters(3));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(Track(0).lengthTicks, 3u + 144);
  EXPECT_EQ(Track(5).lengthTicks, 1u + 96);
  EXPECT_EQ(Track(9).lengthTicks, 23u + 144);
  EXPECT_EQ(LengthUs(), 167 * kFull);
}

// Until its first tempo change a song runs at the clock of its preparation, which takes the
// value 0 as 1 (and a tempo below 8 as it is).
TEST_F(ScanTest, TempoOrTimebaseZeroLoadsWithTheValueTakenAsOne) {
  const struct {
    uint8_t tempo, timebase;
    uint64_t usPerTick;
  } cases[] = {
      {0, 48, 60000000u / 48},
      {120, 0, 60000000u / 120},  // timebase 1
      {0, 0, 60000000u},
  };
  for (const auto& c : cases) {
    SongBuilder song;
    song.Tempo(c.tempo).Timebase(c.timebase);
    song.Track(0).Events(Concat({Quarters(2), {Tempo(64)}}));
    ASSERT_EQ(Load(song), 0);
    EXPECT_EQ(LengthUs(), 97 * c.usPerTick) << int(c.tempo) << "/" << int(c.timebase);
    EXPECT_EQ(g_engine.songTempo.load(), c.tempo);
    EXPECT_EQ(g_engine.timebase, c.timebase);
    engine::ReleaseSong();
  }
}

// Playback runs a song at 60,000,000 / (tempo x timebase) us a tick from its start, and takes
// tempo x ratio no lower than 512 only from its first tempo change on. The length follows the
// same rule, so that a header tempo below 8 gives the length that playback takes.
TEST_F(ScanTest, HeaderTempoBelowEightCountsAsPlaybackRunsIt) {
  for (uint8_t tempo : {1, 5, 7, 8, 9}) {
    SongBuilder song;
    song.Tempo(tempo).Timebase(48);
    song.Track(0).Events(Concat({Quarters(2), {Tempo(64)}, Quarters(2)}));
    ASSERT_EQ(Load(song), 0);
    const uint64_t start = 60000000u / (tempo * 48u);
    const uint64_t afterChange = 3840000000u / (std::max(64u * tempo, 512u) * 48u);
    EXPECT_EQ(LengthUs(), 97 * start + 96 * afterChange) << int(tempo);
    engine::ReleaseSong();
  }
}

// Microseconds are summed in 64 bits: a song of 85 minutes keeps its length.
TEST_F(ScanTest, LengthBeyondSeventyOneMinutesDoesNotWrap) {
  SongBuilder song;
  song.Tempo(30).Timebase(48);
  song.Track(0).Events(
      {LoopStart(), LoopStart(), Note(60, 240, 10, 100), LoopEnd(255), LoopEnd(2)});
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 2 * 255 * 240);
  EXPECT_EQ(LengthUs(), uint64_t{1 + 2 * 255 * 240} * (60000000u / (30 * 48)));
  EXPECT_GT(LengthUs(), uint64_t{UINT32_MAX});
}

// Loops whose passes hold tempo changes are read pass by pass only as long as a pass can change
// the tempo map; the rest are counted. Three nested loops of 255 passes with a tempo change in
// the innermost hold 16.6 million passes, yet the length is the whole of them.
TEST_F(ScanTest, NestedLoopsWithTempoChangesCountEveryPass) {
  LoadTrack0({LoopStart(), LoopStart(), LoopStart(), Tempo(64), Note(60, 1, 1, 100), LoopEnd(255),
              LoopEnd(255), LoopEnd(255), Note(62, 48, 40, 100)});
  const uint64_t ticks = 1 + 255ull * 255 * 255 + 48;
  EXPECT_EQ(Track(0).lengthTicks, ticks);
  EXPECT_EQ(LengthUs(), ticks * kFull);
  EXPECT_EQ(g_engine.liveTrackMask.load(), 0u) << "the track ended as any track does";
}

// The map holds 2047 entries, the initial 100 % one included; later changes are not entered
// though their steps still count. Here `full` changes to 100 % fill entries 1.., then changes
// to 50 % follow, every change one tick after the last.
TEST_F(ScanTest, TempoMapTakesNoMoreThan2047Entries) {
  const struct {
    int fullChanges;
    bool halfEntered;
  } cases[] = {{2045, true}, {2046, false}};
  for (const auto& c : cases) {
    std::vector<Event> events(c.fullChanges, Tempo(64, 1));
    events.insert(events.end(), 3, Tempo(32, 1));
    events.push_back(Note(60, 48, 40, 100));
    LoadTrack0(events);
    uint32_t halfFrom = 1 + c.fullChanges;
    uint32_t ticks = halfFrom + 3 + 48;
    EXPECT_EQ(Track(0).lengthTicks, ticks);
    uint32_t expected =
        c.halfEntered ? halfFrom * kFull + (ticks - halfFrom) * kHalf : ticks * kFull;
    EXPECT_EQ(LengthUs(), expected) << c.fullChanges << " changes to 100 %";
    engine::ReleaseSong();
  }
}

TEST_F(ScanTest, TempoMapIsBuiltInRingAMemoryWhenTheEngineIsOpen) {
  auto ring = std::make_unique<engine::OutputRing>();
  g_engine.outputRing[0] = ring.get();
  LoadTrack0(Concat({Quarters(4), {Tempo(32)}, Quarters(4)}));
  g_engine.outputRing[0] = nullptr;
  const uint8_t* map = ring->data;
  const uint8_t expected[3][8] = {{0xE7, 0, 64, 0, 0, 0, 0, 0},
                                  {0xE7, 0, 32, 0, 193, 0, 0, 0},
                                  {0xE7, 0, 64, 0, 385 & 0xFF, 385 >> 8, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::equal(expected[i], expected[i] + 8, map + 8 * i)) << "entry " << i;
  }
  EXPECT_EQ(LengthUs(), 193 * kFull + 192 * kHalf);
}

TEST_F(ScanTest, EighteenTracksOfTheLargestSizeLoadAndScan) {
  constexpr int kEvents = (0xFFFC - 44) / 4 - 1;  // all but the end event
  SongBuilder song;
  for (int t = 0; t < 18; ++t) {
    song.Track(t).Events(std::vector<Event>(kEvents, Note(static_cast<uint8_t>(30 + t), 1, 1, 64)));
  }
  ASSERT_EQ(Load(song), 0);
  for (int t = 0; t < 18; ++t) {
    EXPECT_EQ(engine::ReadU16(g_engine.songBlock->trackSlots[t].pointer), 0xFFFC);
    EXPECT_EQ(Track(t).lengthTicks, 1u + kEvents) << "track " << t;
  }
  EXPECT_EQ(LengthUs(), (1u + kEvents) * kFull);
}

TEST_F(ScanTest, ScanLeavesItsEndStateAndPreparationStartsAfresh) {
  LoadTrack0(Concat({{LoopStart()}, Quarters(2), {LoopEnd(2)}}));
  EXPECT_EQ(Track(0).active, 0);
  EXPECT_EQ(Track(0).currentEvent, Track(0).firstEvent + 4 * 4);
  engine::PrepareSong();
  EXPECT_EQ(Track(0).active, 1);
  EXPECT_EQ(Track(0).currentEvent, Track(0).firstEvent);
  EXPECT_EQ(g_engine.liveTrackMask.load(), 1u);
  EXPECT_EQ(Track(0).lengthTicks, 1u + 192);
}

}  // namespace
}  // namespace taktor::test
