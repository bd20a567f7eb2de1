// Preparing a loaded song: clock parameters, user exclusive lengths, the per-track states, the
// masks and the reset of the output side.
#include "engine/song/song_prepare.h"

#include <memory>

#include "tests/song/song_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Each test here builds a song in memory, loads it, runs PrepareSong and compares the global
// engine state and the per-track states with values worked out by hand. The fixture's helper
// chains these steps. Tests that need old playback state plant it between two preparations, to
// tell what is reset from what is kept. The two UsPerTickForRatioTest suites need no song: they
// call the clock functions directly with plain numbers.
class PrepareTest : public SongTest {
 protected:
  // Loads the song, then prepares it again as a play start does (the load leaves the scan's
  // end state behind).
  void LoadAndPrepare(const SongBuilder& song) {
    // ASSERT needs a void function and returns from this helper alone, so after a failed load the
    // calling test still runs its remaining checks.
    ASSERT_EQ(Load(song), 0);
    engine::PrepareSong();
  }
};

// The offset is 1 minus the smallest step shift, and each delay is the offset plus the track's own
// shift. With shifts 0, -3 and 2 the offset is 1 + 3 = 4, which gives delays 4, 1 and 6. No track
// can then start before tick 1.
TEST_F(PrepareTest, StepShiftsAreNormalisedSoTheEarliestTrackStartsAtTickOne) {
  SongBuilder song;
  song.Track(0).StepShift(0).Events({Note(60, 48, 40, 100)});
  song.Track(1).StepShift(-3).Events({Note(60, 48, 40, 100)});
  song.Track(2).StepShift(2).Events({Note(60, 48, 40, 100)});
  LoadAndPrepare(song);
  EXPECT_EQ(g_engine.startOffset, 4);
  const int expected[] = {4, 1, 6};
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(Track(t).startDelay, expected[t]) << "track " << t;
    EXPECT_EQ(Track(t).stepCountdown, expected[t]) << "track " << t;
  }
  EXPECT_EQ(Track(17).startDelay, 4) << "unused tracks have step shift 0";
}

// The extremes of a signed byte: the offset is 1 + 128 = 129, so the other track starts at 127 +
// 129 = 256. That value no longer fits in 8 bits, so delay and countdown both need a wider type.
TEST_F(PrepareTest, WidestStepShiftSpreadDoesNotWrap) {
  SongBuilder song;
  song.Track(0).StepShift(-128).Events({Note(60, 48, 40, 100)});
  song.Track(1).StepShift(127).Events({Note(60, 48, 40, 100)});
  LoadAndPrepare(song);
  EXPECT_EQ(g_engine.startOffset, 129);
  EXPECT_EQ(Track(0).stepCountdown, 1);
  EXPECT_EQ(Track(1).startDelay, 256);
  EXPECT_EQ(Track(1).stepCountdown, 256);
}

// Active means only that the first event is not the end of the track. Playable also needs bit 0 of
// the mode clear and a channel byte other than 0xFF, so a muted or channel-off track is active but
// missing from the masks.
TEST_F(PrepareTest, ActiveAndPlayableTracks) {
  struct Case {
    const char* what;
    uint8_t channelByte;
    uint8_t mode;
    bool empty;
    bool active, playable;
  };
  const Case cases[] = {
      {"plain track", 0x00, 0, false, true, true},
      {"first event is the end", 0x00, 0, true, false, false},
      {"muted", 0x00, 1, false, true, false},
      {"mode bits other than 0", 0x00, 0xFE, false, true, true},
      {"channel off", 0xFF, 0, false, true, false},
      {"port B channel 10", 0x1A, 0, false, true, true},
  };
  SongBuilder song;
  int t = 0;
  for (const Case& c : cases) {
    // The position in the table is the track number. The second loop counts t from 0 again in the
    // same order, so rows and tracks stay paired.
    TrackBuilder& track = song.Track(t++).Channel(c.channelByte).Mode(c.mode);
    if (!c.empty) {
      track.Events({Note(60, 48, 40, 100)});
    }
  }
  LoadAndPrepare(song);
  uint32_t playable = 0;
  t = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Track(t).active != 0, c.active) << c.what;
    // Rows 0, 3 and 5 are playable, so the expected mask is 1 + 8 + 32 = 0x29. All three masks
    // must start out equal to it.
    if (c.playable) {
      playable |= 1u << t;
    }
    ++t;
  }
  EXPECT_EQ(g_engine.playableTracks, playable);
  EXPECT_EQ(g_engine.liveTrackMask, playable);
  EXPECT_EQ(g_engine.workTrackMask, playable);
}

// Bit 4 selects the port and the low four bits the channel; the top three bits have no effect on
// either. 0xE9 is 1110 1001 in binary: bit 4 is clear, so port 0, channel 9. The raw byte is kept
// beside the decoded values.
TEST_F(PrepareTest, ChannelByteGivesPortAndChannel) {
  const struct {
    uint8_t channelByte;
    int port, channel;
  } cases[] = {{0x00, 0, 0},  {0x1A, 1, 10}, {0x13, 1, 3},
               {0x0F, 0, 15}, {0xE9, 0, 9},  {0x35, 1, 5}};
  SongBuilder song;
  for (size_t i = 0; i < std::size(cases); ++i) {
    song.Track(static_cast<int>(i)).Channel(cases[i].channelByte).Events({Note(60, 48, 40, 100)});
  }
  LoadAndPrepare(song);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const engine::TrackState& track = Track(static_cast<int>(i));
    EXPECT_EQ(track.port, cases[i].port) << std::hex << int(cases[i].channelByte);
    EXPECT_EQ(track.channel, cases[i].channel) << std::hex << int(cases[i].channelByte);
    EXPECT_EQ(track.channelByte, cases[i].channelByte);
  }
}

// The low seven bits are a signed number, so 0x40 to 0x7F stand for -64 to -1, and the bias is
// added after that. The bias itself is unsigned: key 0 with bias 200 gives 200, which is why the
// result is wider than a byte.
TEST_F(PrepareTest, KeyShiftFromKeyByteAndPlayBias) {
  const struct {
    uint8_t keyByte, bias;
    int16_t keyShift;
  } cases[] = {
      {0x45, 2, -57},  // 69 - 128 + 2
      {0x85, 2, 0},    // bit 7: no transposition, not even by the bias
      {0x80, 9, 0},   {0x7F, 0, -1}, {0x40, 0, -64}, {0x3F, 0, 63}, {0x05, 3, 8}, {0x00, 200, 200},
  };
  for (const auto& c : cases) {
    SongBuilder song;
    song.PlayBias(c.bias);
    song.Track(4).Key(c.keyByte).Events({Note(60, 48, 40, 100)});
    LoadAndPrepare(song);
    EXPECT_EQ(Track(4).keyShift, c.keyShift)
        << std::hex << int(c.keyByte) << " bias " << int(c.bias);
    engine::ReleaseSong();
  }
}

TEST_F(PrepareTest, ClockParametersFromTimebaseAndTempo) {
  const struct {
    uint8_t timebase, tempo;
    uint32_t usPerTick;
    uint16_t code, shift, base, tempoParam;
  } cases[] = {
      {48, 120, 10416, 2, 1, 96, 12000},
      // A song too slow for its clock's base (half its tempo must fit the word) takes the clock
      // code of whole steps that keeps the largest base.
      {24, 30, 83333, 4, 0, 240, 24000},  // needs more than 16 bits
      {48, 8, 156250, 5, 0, 174, 32625},
      {3, 200, 100000, 0, 3, 24, 7200},
      {15, 60, 66666, 3, 3, 120, 24000},
      {96, 150, 4166, 2, 0, 96, 9600},
      {120, 125, 4000, 3, 0, 120, 11520},
      {240, 100, 2500, 4, 1, 240, 7200},
      // Off the table: the first clock code whose quarter is whole steps of two clocks or
      // more, else the finest (1920 clocks a quarter, the remainder spread over the steps).
      {80, 120, 6250, 3, 0, 120, 12000},  // 240 clocks: 3 a step
      {200, 120, 2500, 5, 0, 240, 3000},  // 1920: 9.6 a step
      {100, 120, 5000, 5, 0, 240, 3000},  // 1920: 19.2 a step
      {160, 184, 2038, 4, 0, 240, 3913},  // 960: 6 a step
  };
  for (const auto& c : cases) {
    SongBuilder song;
    song.Timebase(c.timebase).Tempo(c.tempo);
    LoadAndPrepare(song);
    SCOPED_TRACE(::testing::Message()
                 << "timebase " << int(c.timebase) << " tempo " << int(c.tempo));
    // The quotient 60,000,000 / (tempo x timebase) is cut, not rounded: 120 x 48 gives 10416.67
    // and is stored as 10416.
    EXPECT_EQ(g_engine.usPerTick, c.usPerTick);
    EXPECT_EQ(g_engine.smpuClockCode, c.code);
    EXPECT_EQ(g_engine.smpuTickShift, c.shift);
    EXPECT_EQ(g_engine.smpuBaseValue, c.base);
    // The parameter falls as the tempo rises: 1,440,000 / tempo in the rows with codes 0, 2 and 3,
    // half of that with code 4 and a quarter with code 5. For tempo 8, code 5 gives 45000 at base
    // 240. Its double must fit 16 bits, so the base drops to 174: 45000 x 174 / 240 = 32625,
    // doubled 65250. Base 175 would already pass 65535.
    EXPECT_EQ(g_engine.smpuTempoParam, c.tempoParam);
    EXPECT_EQ(g_engine.timebase, c.timebase);
    EXPECT_EQ(g_engine.songTempo, c.tempo);
    EXPECT_EQ(g_engine.preparedTempo, c.tempo);
    engine::ReleaseSong();
  }
}

// The header byte is the source of the song tempo at every preparation, while loadedTempo keeps
// the value from the load. A ratio of 64 stands for 100 %, so a tempo change left over from
// playback must not slow the next start.
TEST_F(PrepareTest, TempoChangedInTheHeaderSurvivesTheNextPreparation) {
  SongBuilder song;
  song.Tempo(120);
  LoadAndPrepare(song);
  g_engine.songBlock->header[engine::kTempoOffset] = 90;  // as the tempo property does
  g_engine.tempoRatio = 32;
  g_engine.tempoTarget = 50;
  g_engine.tempoStep = 3;
  engine::PrepareSong();
  EXPECT_EQ(g_engine.songTempo, 90);
  EXPECT_EQ(g_engine.preparedTempo, 90);
  EXPECT_EQ(g_engine.loadedTempo, 120);
  EXPECT_EQ(g_engine.usPerTick, 60000000u / (90 * 48));
  EXPECT_EQ(g_engine.tempoRatio, 64);
  EXPECT_EQ(g_engine.tempoTarget, 0);
  EXPECT_EQ(g_engine.tempoStep, 0);
}

// Entry 0 has ten bytes before F7, and leaving out the 0x83 makes 9; the 0x84 does count. Entry 2
// has no F7, so the count stops at the 24-byte limit, 24 - 1 = 23. Entry 3 shows that bytes after
// F7 are ignored.
TEST_F(PrepareTest, UserExclusiveLengthsCountDataBytesUpToF7WithoutChecksumStarts) {
  SongBuilder song;
  song.UserExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x00, 0x84, 0xF7});
  song.UserExclusive(1, {0xF7});
  std::vector<uint8_t> full(24, 0x11);
  full[3] = 0x83;
  song.UserExclusive(2, full);  // no F7 within the 24 bytes
  song.UserExclusive(3, {0x83, 0x83, 0xF7, 0x01, 0x02});
  LoadAndPrepare(song);
  const uint16_t expected[8] = {9, 0, 23, 0, 0, 0, 0, 0};
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(g_engine.songBlock->userExclusiveLength[n], expected[n]) << "entry " << n;
  }
}

TEST_F(PrepareTest, TrackStateStartsAfresh) {
  SongBuilder song;
  song.Track(3).Events({LoopStart(), Note(60, 48, 40, 100), LoopEnd(2)});
  LoadAndPrepare(song);
  engine::TrackState& track = Track(3);
  // Playback leaves all of this behind.
  track.errorCode = TRACK_ERR_LOOP_DEPTH;
  track.active = 0;
  track.currentEvent = track.firstEvent + 8;
  track.pendingNoteOffs = 2;
  track.noteOffTable[5] = {7, 1, 60, 0x03, 3, 0};
  g_engine.noteClock = 40;
  // The same pending note-off is entered twice, in slot 5 of the track's table and in the queue
  // under track x slots per track + 5, both due at 7. Preparation has to empty both.
  g_engine.noteOffQueue.Set(3 * engine::kNoteOffSlots + 5, 7);
  track.loopDepth = 1;
  track.sameMeasureReturn = track.firstEvent;
  track.measureCounter = 9;
  track.rolandDevice = 0x11;
  track.rolandModel = 0x42;
  track.rolandAddressHigh = 0x40;
  track.rolandAddressMid = 0x01;
  // An event can switch the channel off during playback, so preparation must take it from the
  // channel byte again.
  track.channel = 0xFF;
  g_engine.currentMeasure = 12;
  g_engine.elapsedMs = 5000;
  g_engine.playedTicks = 480;
  g_engine.lastTime = 1234;
  g_engine.usPerMsFactor = 1100;
  g_engine.smpuEndFlag = 1;
  engine::PrepareSong();
  EXPECT_EQ(track.trackData, g_engine.songBlock->trackSlots[3].pointer);
  EXPECT_EQ(track.firstEvent, track.trackData + 44);
  EXPECT_EQ(track.trackNumber, 4) << "the builder numbers tracks from 1";
  EXPECT_EQ(track.trackBit, 1u << 3);
  EXPECT_EQ(track.errorCode, 0);
  EXPECT_EQ(track.active, 1);
  EXPECT_EQ(track.currentEvent, track.firstEvent);
  EXPECT_EQ(track.channel, 0);
  EXPECT_EQ(track.pendingNoteOffs, 0);
  EXPECT_EQ(g_engine.noteClock, 0u);
  EXPECT_TRUE(g_engine.noteOffQueue.Empty());
  for (const engine::PendingNoteOff& slot : track.noteOffTable) {
    EXPECT_EQ(slot.inUse, 0);
    EXPECT_EQ(slot.due, 0u);
  }
  EXPECT_EQ(track.loopDepth, 0);
  EXPECT_EQ(track.sameMeasureReturn, nullptr);
  EXPECT_EQ(track.measureCounter, 1);
  EXPECT_EQ(track.rolandDevice, 0x10);
  EXPECT_EQ(track.rolandModel, 0x16);
  EXPECT_EQ(track.rolandAddressHigh, 0);
  EXPECT_EQ(track.rolandAddressMid, 0);
  // This is 1 tick of start delay plus two passes of 48. PrepareSong does not compute it, so
  // clearing it would lose the length until another scan.
  EXPECT_EQ(track.lengthTicks, 97u) << "kept from the scan";
  EXPECT_EQ(g_engine.currentMeasure, 1);
  EXPECT_EQ(g_engine.elapsedMs, 0u);
  EXPECT_EQ(g_engine.playedTicks, 0u);
  EXPECT_EQ(g_engine.lastTime, 0u);
  EXPECT_EQ(g_engine.usPerMsFactor, 1000u);
  EXPECT_EQ(g_engine.smpuEndFlag, 0);
}

TEST_F(PrepareTest, OutputSideOfBothPortsIsReset) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 48, 40, 100)});
  ASSERT_EQ(Load(song), 0);
  auto rings = std::make_unique<engine::OutputRing[]>(2);
  auto blocks = std::make_unique<engine::StagingBuffer[]>(2);
  for (int p = 0; p < 2; ++p) {
    // The buffers are attached after the load, so only the PrepareSong call below acts on the
    // values planted in them.
    g_engine.outputRing[p] = &rings[p];
    g_engine.stagingBuffer[p] = &blocks[p];
    rings[p].read = 100;
    rings[p].write = 2000;
    blocks[p].header[0] = engine::BLOCK_COMPLETE;
    g_engine.portCountdown[p] = 17;
    g_engine.lastVolume[p][3] = 100;
    g_engine.noteCount[p][9][60] = 2;
  }
  g_engine.preRollDone = 1;
  engine::PrepareSong();
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(rings[p].read, 0);
    EXPECT_EQ(rings[p].write, 0);
    EXPECT_EQ(blocks[p].header[0], engine::BLOCK_CLOSED);
    EXPECT_EQ(g_engine.portCountdown[p], 0);
    for (uint8_t volume : g_engine.lastVolume[p]) {
      // 0xFF lies outside the MIDI range of 0 to 127, so it cannot equal a real volume.
      EXPECT_EQ(volume, 0xFF);
    }
    EXPECT_EQ(g_engine.noteCount[p][9][60], 2) << "cleared only as note-offs are sent";
  }
  EXPECT_EQ(g_engine.preRollDone, 0);
  // The engine holds plain pointers while the test owns the buffers, so they are detached before
  // the unique_ptrs free them. The checks above are EXPECTs, which lets this loop run even when
  // one fails.
  for (int p = 0; p < 2; ++p) {
    g_engine.outputRing[p] = nullptr;
    g_engine.stagingBuffer[p] = nullptr;
  }
}

// The result is 3,840,000,000 / (max(ratio x tempo, 512) x timebase), cut to a whole number; the
// constant is 60,000,000 x 64. Ratio 1 at tempo 120 is raised to 512, giving 3,840,000,000 / 24576
// = 156250. The floor also covers ratio or tempo 0, and timebase 0 counts as 1.
TEST(UsPerTickForRatioTest, RatioTempoProductIsTakenNoLowerThan512) {
  const struct {
    int ratio;
    uint16_t tempo, timebase;
    uint32_t usPerTick;
  } cases[] = {
      {64, 120, 48, 10416}, {32, 120, 48, 20833},
      {128, 120, 48, 5208}, {1, 120, 48, 156250},  // 120 < 512
      {0, 120, 48, 156250}, {64, 0, 48, 156250},
      {64, 120, 0, 500000}, {255, 255, 255, 231},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::UsPerTickForRatio(c.ratio, c.tempo, c.timebase), c.usPerTick)
        << c.ratio << " " << c.tempo << " " << c.timebase;
  }
}

// RCP3.0 stores tempo and timebase in 16 bits each, which can ask for more ticks a minute than
// a minute has microseconds (and in 32 bits the product would wrap): every clock still runs at
// a microsecond a tick or slower, as the clock divides by it. RCP values keep their clocks.
TEST(UsPerTickForRatioTest, ClocksNeverRunFasterThanAMicrosecondATick) {
  // Ratio 255, tempo 255 and timebase 65535 multiply to 4,261,413,375, which just fits 32 bits but
  // exceeds the constant, so the quotient 0 is raised to 1. With tempo 65535 and timebase 960 the
  // product is about 16 billion and needs 64 bits.
  const struct {
    int ratio;  // 0: the song's start (InitialUsPerTick)
    uint16_t tempo, timebase;
    uint32_t usPerTick;
  } cases[] = {
      {0, 120, 48, 10416},   {0, 255, 65535, 3},   {0, 65535, 65535, 1},
      {0, 4000, 15000, 1},   {64, 255, 65535, 3},  {255, 255, 65535, 1},
      {64, 65535, 65535, 1}, {255, 65535, 960, 1}, {64, 65535, 1, 915},
  };
  for (const auto& c : cases) {
    // Ratio 0 only selects the function in this table; in the test above it is a real argument.
    const uint32_t us = c.ratio == 0 ? engine::InitialUsPerTick(c.tempo, c.timebase)
                                     : engine::UsPerTickForRatio(c.ratio, c.tempo, c.timebase);
    EXPECT_EQ(us, c.usPerTick) << c.ratio << " " << c.tempo << " " << c.timebase;
  }
}

}  // namespace
}  // namespace taktor::test
