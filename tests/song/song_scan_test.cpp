// The song scan: song length in ticks and microseconds, with tempo changes, loops,
// same-measure references and track errors.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/song/song_prepare.h"
#include "engine/song/tempo_map.h"
#include "tests/song/song_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Microseconds per tick at timebase 48 and tempo 120, at 100 % and at 50 %: the exact values,
// which the length follows to the nearest microsecond.
constexpr long double kFull = 60e6L / (120 * 48);
constexpr long double kHalf = 2 * kFull;
uint64_t Us(long double exact) {
  return static_cast<uint64_t>(std::llround(exact));
}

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
  EXPECT_EQ(LengthUs(), Us(385 * kFull));
  EXPECT_EQ(g_engine.songLengthNowUs.load(), LengthUs());
}

TEST_F(ScanTest, TempoChangeToHalfAtTick193) {
  LoadTrack0(Concat({Quarters(4), {Tempo(32)}, Quarters(4)}));
  EXPECT_EQ(Track(0).lengthTicks, 385u);
  EXPECT_EQ(LengthUs(), Us(193 * kFull + 192 * kHalf));
}

TEST_F(ScanTest, TempoChangeOnTheFirstTickFollowsTheInitialEntry) {
  LoadTrack0(Concat({{Tempo(32)}, Quarters(8)}));
  EXPECT_EQ(LengthUs(), Us(1 * kFull + 384 * kHalf));
}

TEST_F(ScanTest, TempoChangesAtTheSameTickKeepTheLastOne) {
  LoadTrack0(Concat({Quarters(2), {Tempo(128), Tempo(32)}, Quarters(2)}));
  EXPECT_EQ(LengthUs(), Us(97 * kFull + 96 * kHalf));
}

TEST_F(ScanTest, TempoChangeInAMutedTrackCounts) {
  SongBuilder song;
  song.Track(0).Muted().Events({Note(60, 96, 40, 100), Tempo(32), Note(60, 96, 40, 100)});
  song.Track(1).Events(Quarters(8));
  ASSERT_EQ(Load(song), 0);
  EXPECT_EQ(LengthUs(), Us(97 * kFull + 288 * kHalf));
}

TEST_F(ScanTest, GradualTempoChangeMovesOneStepPerTick) {
  // From 64 down to 32 by 8 per tick, as playback takes it: the change read on tick 1, tick 2
  // still at 64, then 56, 48 and 40 on ticks 3 to 5, and 32 from tick 6 on.
  LoadTrack0(Concat({{Tempo(32, 0, 8)}, Quarters(2)}));
  long double ramp = 0;
  for (int ratio : {64, 56, 48, 40}) {
    ramp += 3840000000.0L / (ratio * 120 * 48);
  }
  EXPECT_EQ(LengthUs(), Us(1 * kFull + ramp + (97 - 5) * kHalf));
  EXPECT_EQ(g_engine.tempoRatio.load(), 64) << "the end entry is at 100 %";
}

TEST_F(ScanTest, GradualChangeCutShortByTheNextEntry) {
  // Up from 64 to 128 by 1 per tick, but a jump to 32 comes 3 ticks later.
  LoadTrack0({Tempo(128, 3, 1), Tempo(32), Note(60, 48, 40, 100)});
  long double ramp = 0;
  for (int ratio : {64, 65, 66}) {  // ticks 2 to 4; the jump is read on tick 4
    ramp += 3840000000.0L / (ratio * 120 * 48);
  }
  EXPECT_EQ(LengthUs(), Us(1 * kFull + ramp + 48 * kHalf));
}

TEST_F(ScanTest, LoopRepeatsAddTheirLengthAtTheLoopEnd) {
  const struct {
    uint8_t count;
    uint32_t ticks;  // 1 + intro 48 + body 96 x count + outro 48
  } cases[] = {{1, 1 + 48 + 96 + 48}, {2, 1 + 48 + 192 + 48}, {3, 1 + 48 + 288 + 48}};
  for (const auto& c : cases) {
    LoadTrack0(Concat({Quarters(1), {LoopStart()}, Quarters(2), {LoopEnd(c.count)}, Quarters(1)}));
    EXPECT_EQ(Track(0).lengthTicks, c.ticks) << "count " << int(c.count);
    EXPECT_EQ(LengthUs(), Us(c.ticks * kFull)) << "count " << int(c.count);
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
  EXPECT_EQ(LengthUs(), Us((1 + 48 + 96) * kFull));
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
  EXPECT_EQ(LengthUs(), Us(1 * kFull + 3 * (48 * kHalf + 48 * kFull) + 48 * kFull));
}

TEST_F(ScanTest, EndlessLoopWithATempoChangeInsideEndsLikeAnyEndlessLoop) {
  LoadTrack0(Concat({{LoopStart(), Tempo(32)}, Quarters(2), {LoopEnd(0)}, Quarters(2)}));
  EXPECT_EQ(Track(0).lengthTicks, 1u + 96);
  EXPECT_EQ(LengthUs(), Us(1 * kFull + 96 * kHalf));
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
  EXPECT_EQ(LengthUs(), Us(145 * kFull));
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
  EXPECT_EQ(LengthUs(), Us(167 * kFull));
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
    EXPECT_EQ(LengthUs(), Us(97 * c.usPerTick)) << int(c.tempo) << "/" << int(c.timebase);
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
    const long double start = 60e6L / (tempo * 48u);
    const long double afterChange = 3840000000.0L / (std::max(64u * tempo, 512u) * 48u);
    EXPECT_EQ(LengthUs(), Us(97 * start + 96 * afterChange)) << int(tempo);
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
  EXPECT_EQ(LengthUs(), Us((1 + 2 * 255 * 240) * (60e6L / (30 * 48))));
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
  EXPECT_EQ(LengthUs(), Us(ticks * kFull));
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
    const long double expected =
        c.halfEntered ? halfFrom * kFull + (ticks - halfFrom) * kHalf : ticks * kFull;
    EXPECT_EQ(LengthUs(), Us(expected)) << c.fullChanges << " changes to 100 %";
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
  EXPECT_EQ(LengthUs(), Us(193 * kFull + 192 * kHalf));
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
  EXPECT_EQ(LengthUs(), Us((1u + kEvents) * kFull));
}

// What the scan leaves: the song's length and closing tempo, and every track's end state.
struct ScanResult {
  uint64_t lengthUs;
  uint32_t usPerTick;
  int16_t tempoRatio, tempoTarget, tempoStep;
  uint64_t liveTrackMask;
  struct TrackEnd {
    uint32_t lengthTicks;
    const uint8_t* currentEvent;
    const uint8_t* sameMeasureReturn;
    int loopDepth;
    std::vector<engine::LoopFrame> frames;
    int16_t active, channel;
    int16_t errorCode;
  };
  std::vector<TrackEnd> tracks;
};

ScanResult Result() {
  ScanResult r{g_engine.songLengthUs,
               g_engine.usPerTick.load(),
               g_engine.tempoRatio.load(),
               g_engine.tempoTarget.load(),
               g_engine.tempoStep.load(),
               g_engine.liveTrackMask.load(),
               {}};
  for (const engine::TrackState& t : engine::SongTracks()) {
    r.tracks.push_back({t.lengthTicks, t.currentEvent, t.sameMeasureReturn, t.loopDepth,
                        std::vector<engine::LoopFrame>(t.loopStack, t.loopStack + t.loopDepth),
                        t.active, t.channel, t.errorCode});
  }
  return r;
}

void ExpectSameScan(const ScanResult& counted, const ScanResult& read) {
  EXPECT_EQ(counted.lengthUs, read.lengthUs);
  EXPECT_EQ(counted.usPerTick, read.usPerTick);
  EXPECT_EQ(counted.tempoRatio, read.tempoRatio);
  EXPECT_EQ(counted.tempoTarget, read.tempoTarget);
  EXPECT_EQ(counted.tempoStep, read.tempoStep);
  EXPECT_EQ(counted.liveTrackMask, read.liveTrackMask);
  ASSERT_EQ(counted.tracks.size(), read.tracks.size());
  for (size_t t = 0; t < read.tracks.size(); ++t) {
    SCOPED_TRACE("track " + std::to_string(t));
    const auto& a = counted.tracks[t];
    const auto& b = read.tracks[t];
    EXPECT_EQ(a.lengthTicks, b.lengthTicks);
    EXPECT_EQ(a.currentEvent, b.currentEvent);
    EXPECT_EQ(a.sameMeasureReturn, b.sameMeasureReturn);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.errorCode, b.errorCode);
    ASSERT_EQ(a.loopDepth, b.loopDepth);
    for (size_t i = 0; i < a.frames.size(); ++i) {
      const engine::LoopFrame& x = a.frames[i];
      const engine::LoopFrame& y = b.frames[i];
      EXPECT_TRUE(x.loopStart == y.loopStart && x.loopEnd == y.loopEnd &&
                  x.savedReturn == y.savedReturn && x.startTick == y.startTick &&
                  x.remaining == y.remaining && x.passStartTick == y.passStartTick &&
                  x.passTempoChanges == y.passTempoChanges)
          << "loop " << i;
    }
  }
}

// A track that reads itself round for ever through its links: a measure borrowed from before
// an endless loop's start closes that loop, and the loop end before it reopens one, so the walk
// comes back to the song's start again and again, later each time, until its event budget runs
// out. `inner` loops of 255 passes without a tempo change sit in every round.
std::vector<Event> RoundAndRound(uint8_t step, int inner, bool twoTemposAtOneTick) {
  std::vector<Event> events = {Tempo(123, step), LoopEnd(159), MeasureEnd(), Note(60, step, 1, 100),
                               LoopEnd(0)};
  if (twoTemposAtOneTick) {
    events.push_back(Tempo(40));
  }
  events.push_back(Tempo(32, step));
  events.push_back(LoopStart());
  for (int i = 0; i < inner; ++i) {
    events.push_back(LoopStart());
  }
  events.push_back(Note(62, static_cast<uint8_t>(step + 1), 1, 100));
  for (int i = 0; i < inner; ++i) {
    events.push_back(LoopEnd(255));
  }
  events.push_back(SameMeasure(1));
  events.push_back(Note(64, step, 1, 100));
  events.push_back(SameMeasure(0));
  return events;
}

// Counting the repeats of a track's reading at once gives exactly what reading every event
// gives, up to the event budget (here 300,000 events, so that reading them all stays quick):
// the songs here would read millions of events.
TEST_F(ScanTest, CountingRepeatsGivesWhatReadingEveryEventGives) {
  engine::SetScanEventBudget(300000);
  struct Case {
    const char* name;
    std::vector<Event> track0;
    bool rcp3;
  };
  std::vector<Event> longPass = {LoopStart(), LoopStart(), Tempo(64, 1)};
  longPass.insert(longPass.end(), 3000, Note(60, 0, 1, 100));
  longPass.insert(longPass.end(), {LoopEnd(255), LoopEnd(255)});
  std::vector<Event> twoTempos = {LoopStart(), LoopStart(), Tempo(64, 1), Tempo(32, 0)};
  twoTempos.insert(twoTempos.end(), 500, Cmd(0xF6));
  twoTempos.insert(twoTempos.end(), {Note(60, 2, 1, 100), LoopEnd(200), LoopEnd(255)});
  const Case cases[] = {
      {"TempoChangeInLongNestedLoops", longPass, false},
      {"TempoChangeInLongNestedLoopsRcp3", longPass, true},
      {"TwoTempoChangesAPassInNestedLoops", twoTempos, false},
      {"RoundAndRound", RoundAndRound(5, 0, false), false},
      {"RoundAndRoundInNoTime", RoundAndRound(0, 0, true), false},
      {"RoundAndRoundThroughMultipliedLoops", RoundAndRound(5, 3, false), false},
      {"RoundAndRoundPastTheLargestTick", RoundAndRound(200, 4, false), false},
      {"RoundAndRoundRcp3", RoundAndRound(7, 1, false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder song;
    song.Track(0).Events(c.track0);
    song.Track(1).Events(Quarters(4));  // live beside it
    const std::vector<uint8_t> bytes = c.rcp3 ? song.BuildRcp3() : song.Build();
    ASSERT_EQ(LoadBytes(bytes, c.name), 0);
    const ScanResult counted = Result();
    EXPECT_GT(engine::ScanEventsCounted(), 0u) << "nothing was counted at once";
    engine::SetScanCountsRepeats(false);
    engine::PrepareSong();
    engine::ScanSong();
    engine::SetScanCountsRepeats(true);
    ExpectSameScan(counted, Result());
    engine::ReleaseSong();
  }
  engine::SetScanEventBudget(0);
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
