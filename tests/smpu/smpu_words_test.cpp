// The word stream the S-MPU path writes, read straight from the word ring: waits, tempo words
// of immediate and gradual changes, notes on port B, exclusive messages across the ring's end,
// a full ring, and the reset words.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "engine/sequencer/reset.h"
#include "engine/smpu/smpu_path.h"
#include "engine/song/song_prepare.h"
#include "tests/smpu/smpu_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;
using Words = std::vector<uint16_t>;

class SmpuWordsTest : public SmpuEngineTest {
 protected:
  // Loads and prepares the song as a play start does, with an empty word ring.
  void Prepare(const SongBuilder& song) {
    ASSERT_EQ(Load(song), 0);
    engine::PrepareSong();
    engine::g_smpu.resumeTrack = -1;
    engine::SmpuStartTiming(engine::SmpuClocksPerQuarter(g_engine.smpuClockCode),
                            g_engine.smpuTempoParam);
  }

  // Takes every word written since the last call.
  static Words Take() {
    engine::OutputRing& ring = *g_engine.outputRing[0];
    Words out;
    uint16_t read = ring.read.load();
    while (read != ring.write.load()) {
      uint16_t w;
      std::memcpy(&w, ring.data + 2 * read, 2);
      out.push_back(w);
      read = static_cast<uint16_t>((read + 1) % engine::kSmpuRingWords);
    }
    ring.read.store(read);
    return out;
  }

  static Words FillAll() {
    Words out;
    for (int i = 0; i < 10000 && engine::SmpuFillStep() != 0; ++i) {
      const Words w = Take();
      out.insert(out.end(), w.begin(), w.end());
    }
    const Words w = Take();
    out.insert(out.end(), w.begin(), w.end());
    return out;
  }

  static uint16_t TempoWord() { return static_cast<uint16_t>(0xE100 | g_engine.smpuBaseValue); }
};

// Everything before the first note-on or exclusive: the instant's waits and tempo words.
Words Until(const Words& words, uint16_t firstOfMessage) {
  Words out;
  for (uint16_t w : words) {
    if (w == firstOfMessage) {
      break;
    }
    out.push_back(w);
  }
  return out;
}

TEST_F(SmpuWordsTest, WaitsAreTwoClocksAStepAtTheClockCodesOwnResolution) {
  struct Case {
    uint8_t timebase;
    Words waits;  // a 300-step delay before the note
  };
  const Case cases[] = {
      {96, {0xE8FF, 0xE8FF, 0xE85A}},                  // 600 clocks
      {120, {0xE8FF, 0xE8FF, 0xE85A}},                 // 600 clocks
      {48, {0xE8FF, 0xE8FF, 0xE8FF, 0xE8FF, 0xE8B4}},  // 1200 clocks: 4 a step
      {12, {0xE8FF, 0xE8FF, 0xE8FF, 0xE8FF, 0xE8B4}},  // likewise
  };
  for (const Case& c : cases) {
    SongBuilder song;
    song.Timebase(c.timebase).Tempo(120);
    // The first event is due at tick 1; then 300 steps (255 + 45) to the note.
    song.Track(0).Events({Cmd(0x80, 255), Cmd(0x80, 45), Note(60, 1, 1, 100), End()});
    Prepare(song);
    const Words words = FillAll();
    Words waits = Until(words, 0x9000);
    ASSERT_GE(waits.size(), 1u) << int(c.timebase);
    waits.erase(waits.begin());  // the start delay of one step
    EXPECT_EQ(waits, c.waits) << "timebase " << int(c.timebase);
  }
}

// The time the words take up to the first note-on, as the sequencer plays them: a clock lasts
// t * 125 / (6 * bb) us for the tempo word E1bb, t in force.
double WordsUs(const Words& words, uint16_t tempoWord, uint16_t t) {
  double us = 0;
  for (size_t i = 0; i < words.size() && words[i] != 0x9000; ++i) {
    if ((words[i] & 0xFF00) == 0xE100 && i + 1 < words.size()) {
      tempoWord = words[i];
      t = words[++i];
    } else if ((words[i] & 0xFF00) == 0xE800) {
      us += (words[i] & 0xFF) * (t * 125.0 / (6.0 * (tempoWord & 0xFF)));
    }
  }
  return us;
}

// The exact length of a tick at ratio r of tempo 120, timebase 96.
double TickUs(int ratio) {
  return 3840000000.0 / (ratio * 120 * 96);
}

// A gradual change moves one ratio step per song step, the step after its record first: the
// note's time is the exact sum of its ticks (64, 64, 66, 68), within what the tempo words can
// split (a fraction of a microsecond).
TEST_F(SmpuWordsTest, GradualTempoMovesOneRatioStepPerSongStep) {
  SongBuilder song;
  song.Timebase(96).Tempo(120);
  song.Track(0).Events({Tempo(96, 3, 2), Note(60, 1, 1, 100), End()});
  Prepare(song);
  const Words words = FillAll();
  const double exact = TickUs(64) + TickUs(64) + TickUs(66) + TickUs(68);
  EXPECT_NEAR(WordsUs(words, TempoWord(), g_engine.smpuTempoParam), exact, 0.5);
}

TEST_F(SmpuWordsTest, ImmediateThenGradualChangeGlidesFromTheNewTempo) {
  SongBuilder song;
  song.Timebase(96).Tempo(120);
  song.Track(0).Events({Tempo(128, 0), Tempo(96, 2, 16), Note(60, 1, 1, 100), End()});
  Prepare(song);
  const Words words = FillAll();
  const uint32_t numerator = 15000u * 96u * 64u;
  // The immediate change's word goes out at once.
  const Words start = {0xE802, TempoWord(), static_cast<uint16_t>(numerator / (128 * 120))};
  EXPECT_EQ(Words(words.begin(), words.begin() + 3), start);
  const double exact = TickUs(64) + TickUs(128) + TickUs(112);
  EXPECT_NEAR(WordsUs(words, TempoWord(), g_engine.smpuTempoParam), exact, 0.5);
}

// Any timebase plays at its tempo: the waits and tempo words up to a note 300 steps in take
// the exact time of those ticks, on and off the clock table, at slow and fast tempos.
TEST_F(SmpuWordsTest, EveryTimebaseTakesTheExactTimeOfItsSteps) {
  for (uint16_t timebase : {1, 7, 24, 30, 48, 72, 80, 96, 100, 200, 240, 255}) {
    for (uint8_t tempo : {8, 97, 184, 250}) {
      SCOPED_TRACE(testing::Message() << "timebase " << timebase << " tempo " << int(tempo));
      SongBuilder song;
      song.Timebase(timebase).Tempo(tempo);
      song.Track(0).Events({Cmd(0x80, 255), Cmd(0x80, 45), Note(60, 1, 1, 100), End()});
      Prepare(song);
      const Words words = FillAll();
      const double exact = 301 * 60e6 / (double(tempo) * timebase);
      EXPECT_NEAR(WordsUs(words, TempoWord(), g_engine.smpuTempoParam), exact, 1.0);
    }
  }
}

TEST_F(SmpuWordsTest, NoteOnPortBAndItsNoteOffAfterTheGate) {
  SongBuilder song;
  song.Timebase(96).Tempo(120);
  song.Track(0).Channel(0x12).Events({Note(64, 30, 10, 90), End()});
  Prepare(song);
  const Words words = FillAll();
  const Words expected = {0xE802, 0x9012, 0x405A, 0xE814, 0x8012, 0x4040};
  ASSERT_GE(words.size(), expected.size());
  EXPECT_EQ(Words(words.begin(), words.begin() + 6), expected);
  EXPECT_EQ(g_engine.workTrackMask.load(), 0u);
}

TEST_F(SmpuWordsTest, ExclusiveAcrossTheRingsEndCarriesAContinuationWord) {
  SongBuilder song;
  song.Timebase(96).Tempo(120);
  song.UserExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  song.Track(0).Channel(0x13).Events({Cmd(0x90, 4), End()});
  Prepare(song);
  // The message's words start 3 words before the ring's end: F0 data data | wrap.
  engine::OutputRing& ring = *g_engine.outputRing[0];
  ring.read.store(engine::kSmpuRingWords - 4);
  ring.write.store(engine::kSmpuRingWords - 4);
  const Words words = FillAll();
  const Words expected = {0xE802, 0xF013, 0x4110, 0x4212, 0xEF13, 0x4000, 0x7F00, 0x41F7};
  ASSERT_GE(words.size(), expected.size());
  EXPECT_EQ(Words(words.begin(), words.begin() + 8), expected);
}

TEST_F(SmpuWordsTest, AFullRingStopsAtTheWaitingTrackAndResumesWithoutTime) {
  SongBuilder song;
  song.Timebase(96).Tempo(120);
  song.Track(0).Events({ControlChange(7, 100, 4), End()});
  // A track exclusive of 198 data bytes needs 102 words.
  std::vector<Event> exclusive = {Cmd(0x98, 4, 0x41, 0x10)};
  for (int i = 0; i < 99; ++i) {
    exclusive.push_back(Cmd(0xF7, 0, 0x01, 0x02));
  }
  exclusive.push_back(End());
  song.Track(1).Events(exclusive);
  Prepare(song);
  engine::OutputRing& ring = *g_engine.outputRing[0];
  ring.write.store(1000);
  ring.read.store(1071);  // 70 words free
  EXPECT_EQ(engine::SmpuFillStep(), 0);
  EXPECT_EQ(engine::g_smpu.resumeTrack, 1);
  ring.read.store(1000);
  EXPECT_EQ(Take(), (Words{0xE802, 0xB000, 0x0764}));
  EXPECT_EQ(engine::SmpuFillStep(), 1);
  const Words resumed = Take();
  ASSERT_EQ(resumed.size(), 101u);  // F0pn and 100 words of data: no wait before it
  EXPECT_EQ(resumed[0], 0xF000);
  EXPECT_EQ(resumed[1], 0x0102);
  EXPECT_EQ(resumed.back(), 0xF700);
}

TEST_F(SmpuWordsTest, ResetWordsGoToTheOutputOfEachPortId) {
  SongBuilder song;
  song.Timebase(96).Tempo(120);
  song.Track(0).Events({End()});
  Prepare(song);
  g_engine.portIds[0] = DEVICE_ID_SMPU1_B;  // port A plays on output B
  g_engine.portIds[1] = DEVICE_ID_SMPU1_B;  // the same port again: skipped
  g_engine.portResetMask[0] = RESET_GM | RESET_GS;
  engine::SmpuResetToRing(engine::RESET_START, 0);
  const Words words = Take();
  // 16 channels: 14 pairs each (the note-offs item writes nothing, no Reset All Controllers).
  ASSERT_EQ(words.size(), 16u * 14u * 2u + 6u + 8u);
  EXPECT_EQ(Words(words.begin(), words.begin() + 4), (Words{0xB010, 0x0700, 0xB010, 0x0100}));
  const Words tail(words.end() - 14, words.end());
  EXPECT_EQ(tail, (Words{0xF001, 0x7E7F, 0x0901, 0xF700, 0xE403, 0x0F42, 0xF001, 0x4110, 0x4212,
                         0x4000, 0x7F00, 0x41F7, 0xE403, 0x0F42}));
}

}  // namespace
}  // namespace taktor::test
