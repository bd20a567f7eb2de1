// FillStep's contract with its callers: the exact records of the final note-off drain, the
// return values around the song's end, and resumption when the consumer falls behind.
#include <gtest/gtest.h>

#include <vector>

#include "engine/sequencer/interpreter.h"
#include "tests/sequencer/interpreter_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;
using Record = std::vector<uint8_t>;

std::vector<Record> RecordsFrom(const RingDrain& drain, int port, size_t first) {
  const auto& all = drain.Records(port);
  return std::vector<Record>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

TEST_F(InterpreterTest, NoteOffDrainAfterTheLastTrackEndedWritesDelaysAndBlocks) {
  SongBuilder song;
  song.Track(0).Events({Note(60, 0, 3, 100), Note(62, 0, 7, 100)});
  ASSERT_NO_FATAL_FAILURE(Load(song));

  ASSERT_EQ(engine::FillStep(), 1);  // both note-ons and the end, at tick 1
  EXPECT_EQ(g_engine.liveTrackMask.load(), 0u);
  EXPECT_NE(g_engine.workTrackMask.load(), 0u);
  drain_.Drain();
  const size_t firstA = drain_.Records(0).size();
  const size_t firstB = drain_.Records(1).size();

  EXPECT_EQ(engine::FillStep(), 0);
  EXPECT_EQ(g_engine.workTrackMask.load(), 0u);
  drain_.Drain();
  EXPECT_EQ(RecordsFrom(drain_, 0, firstA),
            (std::vector<Record>{{6, 3, 0}, {7, 3, 0}, {6, 4, 0}, {7, 3, 0}}));
  EXPECT_EQ(RecordsFrom(drain_, 1, firstB), (std::vector<Record>{{6, 3, 0}, {6, 4, 0}}));
  const std::vector<OutputEntry> entries = drain_.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1], Midi(4, 0, {0x90, 60, 0}));
  EXPECT_EQ(entries[2], Midi(8, 0, {0x90, 62, 0}));

  // Written out: further calls write nothing.
  EXPECT_EQ(engine::FillStep(), 0);
  EXPECT_EQ(g_engine.outputRing[0]->write.load(), g_engine.outputRing[0]->read.load());
}

TEST_F(InterpreterTest, SongWithoutPlayableTrackIsWrittenOutAtOnce) {
  SongBuilder song;
  song.Track(0).Muted().Events({Tempo(32), Note(60, 4, 2, 100)});
  song.Track(1).Channel(0xFF).Events({Note(61, 4, 2, 100)});
  ASSERT_NO_FATAL_FAILURE(Load(song));
  EXPECT_EQ(engine::FillStep(), 0);
  EXPECT_EQ(g_engine.workTrackMask.load(), 0u);
  drain_.Drain();
  EXPECT_TRUE(drain_.Entries().empty());
  EXPECT_TRUE(drain_.Records(0).empty());
}

// Many instants with notes, controllers, exclusives and tempo changes on both ports. Measure
// ends are left out: a measure record that finds ring B full is dropped on purpose (the next
// one brings the display up to date), so they legitimately depend on the consumer.
SongBuilder BusySong() {
  SongBuilder song;
  song.UserExclusive(2, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x80, 0x84, 0xF7});
  for (int t = 0; t < 6; ++t) {
    const uint8_t key = static_cast<uint8_t>(40 + 7 * t);
    song.Track(t)
        .Channel(static_cast<uint8_t>(t < 3 ? t : 0x10 + t))
        .Events({LoopStart(), Note(key, 0, 5, 100), ControlChange(7, static_cast<uint8_t>(t), 1),
                 Note(static_cast<uint8_t>(key + 2), 0, 3, 90), Cmd(0x92, 1, 0x33),
                 Cmd(0xE2, 0, static_cast<uint8_t>(t), 1), Tempo(static_cast<uint8_t>(60 + t), 2),
                 LoopEnd(150)});
  }
  return song;
}

TEST_F(InterpreterTest, ConsumerThatFallsBehindGetsTheSameStream) {
  ASSERT_NO_FATAL_FAILURE(Load(BusySong(), "busy"));
  const RunResult prompt = Run();
  ASSERT_TRUE(prompt.finished);
  EXPECT_EQ(prompt.calls, prompt.instants + 1);  // only the final call returns 0

  drain_ = RingDrain();
  ASSERT_NO_FATAL_FAILURE(Load(BusySong(), "busy"));
  const RunResult slow = Run(1000000, DrainSchedule{5, 2});
  ASSERT_TRUE(slow.finished);
  EXPECT_GT(slow.calls, slow.instants + 100) << "the rings never ran full";
  EXPECT_EQ(slow.entries, prompt.entries);
}

}  // namespace
}  // namespace taktor::test

namespace taktor::test {
namespace {

// Run up to a stop, as a start inside the song does: each track's stepCountdown then holds its
// steps to go (where the S-MPU path, which counts them down, goes on), the note-off due at the
// stop waits for the next call, and that call sends it before anything else.
TEST_F(InterpreterTest, AStopLeavesEachTrackItsStepsToGo) {
  SongBuilder song;
  // Track 0 plays at 1, 11, 21; track 1 at 1, 5, 9, 13, 17, 21, its note at 13 ending at 15.
  song.Track(0).Events({Note(60, 10, 2, 100), Note(61, 10, 2, 100), Note(62, 10, 2, 100)});
  song.Track(1).Channel(1).Events({Note(50, 4, 2, 100), Note(51, 4, 2, 100), Note(52, 4, 2, 100),
                                   Note(53, 4, 2, 100), Note(54, 4, 2, 100), Note(55, 4, 2, 100)});
  ASSERT_NO_FATAL_FAILURE(Load(song));
  int16_t result = 0;
  for (int calls = 0; calls < 100 && result != engine::kStopReached; ++calls) {
    result = engine::FillStepUntil(15);
    drain_.Drain();
  }
  ASSERT_EQ(result, engine::kStopReached);
  EXPECT_EQ(g_engine.loopLimit.step, 15u);
  EXPECT_EQ(g_engine.tracks[0].stepCountdown, 6);
  EXPECT_EQ(g_engine.tracks[1].stepCountdown, 2);
  EXPECT_EQ(g_engine.tracks[1].pendingNoteOffs, 1) << "the note-off due at the stop is held";
  const size_t before = drain_.Entries().size();
  ASSERT_EQ(engine::FillStep(), 1);
  drain_.Drain();
  const std::vector<OutputEntry> entries = drain_.Entries();
  ASSERT_GT(entries.size(), before);
  EXPECT_EQ(entries[before], Midi(15, 0, {0x91, 53, 0}));
}

}  // namespace
}  // namespace taktor::test
