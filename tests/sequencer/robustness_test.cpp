// Songs at the edges of what a file can hold: deep loops, long same-measure chains, endless
// loops, empty and muted songs, and the largest legal tracks full of zero-step events. None
// may crash, hang or write past a buffer; a failing track ends silently and the others play.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "engine/engine_state.h"
#include "tests/sequencer/interpreter_fixture.h"
#include "tests/sequencer/midi_messages.h"

namespace taktor::test {
namespace {

using engine::g_engine;

const TimedMessage kOtherTrackOn{1, 0, {0x91, 61, 100}};
const TimedMessage kOtherTrackOff{3, 0, {0x91, 61, 0}};

struct NestingCase {
  int loops;
  bool plays;
};

// Track 0 plays `key` once (note-on at tick 1, note-off at tick 3) or fails silently with
// `error`; track 1 plays its note either way.
void ExpectOnlyTrackZeroFails(const RunResult& result, uint8_t key, bool plays, int16_t error) {
  ASSERT_TRUE(result.finished);
  std::vector<TimedMessage> expected;
  if (plays) {
    expected = {{1, 0, {0x90, key, 100}}, kOtherTrackOn, {3, 0, {0x90, key, 0}}, kOtherTrackOff};
  } else {
    expected = {kOtherTrackOn, kOtherTrackOff};
  }
  ExpectSameMessages(SplitMessages(result.entries), expected);
  EXPECT_EQ(g_engine.tracks[0].errorCode, plays ? 0 : error);
}

TEST_F(InterpreterTest, SeventeenthNestedLoopEndsOnlyItsTrack) {
  const NestingCase cases[] = {{16, true}, {17, false}};
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loops << " nested loops");
    std::vector<Event> events(c.loops, LoopStart());
    events.push_back(Note(60, 4, 2, 100));
    events.insert(events.end(), c.loops, LoopEnd(1));
    SongBuilder song;
    song.Track(0).Events(events);
    song.Track(1).Channel(1).Events({Note(61, 4, 2, 100)});
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song));
    ExpectOnlyTrackZeroFails(Run(), 60, c.plays, TRACK_ERR_LOOP_DEPTH);
  }
}

// A chain of `references` same-measure events, each borrowing the measure that starts at the
// next one; the last borrows the measure after a measure end, which holds note 62.
std::vector<Event> SameMeasureChain(int references) {
  std::vector<Event> events;
  for (int k = 0; k < references; ++k) {
    events.push_back(SameMeasure(static_cast<uint16_t>(k + 2)));
  }
  events.push_back(Note(64, 4, 2, 100));
  events.push_back(MeasureEnd());
  events.push_back(Note(62, 4, 2, 100));
  return events;
}

TEST_F(InterpreterTest, SameMeasureChainOfAThousandLinksEndsOnlyItsTrack) {
  // The first reference meets references - 1 further references on its way to the note.
  const NestingCase cases[] = {{1000, true}, {1001, false}};
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loops << " references");
    SongBuilder song;
    song.Track(0).Events(SameMeasureChain(c.loops));
    song.Track(1).Channel(1).Events({Note(61, 4, 2, 100)});
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song));
    ExpectOnlyTrackZeroFails(Run(), 62, c.plays, TRACK_ERR_LINK_CHAIN);
  }
}

TEST_F(InterpreterTest, EndlessLoopPlaysOnForAsLongAsTheConsumerReads) {
  SongBuilder song;
  song.Track(0).Events({LoopStart(), Note(60, 4, 2, 100), LoopEnd(0)});
  ASSERT_NO_FATAL_FAILURE(Load(song));
  const RunResult result = Run(400);
  EXPECT_FALSE(result.finished);
  const std::vector<TimedMessage> messages = SplitMessages(result.entries);
  ASSERT_GE(messages.size(), 200u);
  for (size_t i = 0; i < 200; ++i) {
    const uint32_t pass = static_cast<uint32_t>(i / 2);
    const TimedMessage expected = i % 2 == 0 ? TimedMessage{1 + 4 * pass, 0, {0x90, 60, 100}}
                                             : TimedMessage{3 + 4 * pass, 0, {0x90, 60, 0}};
    ASSERT_EQ(messages[i], expected) << "message " << i;
  }
}

struct TimelessLoopCase {
  const char* name;
  Event body;
  int markersAfter;  // comment events after the loop, to make the track long
};

TEST_F(InterpreterTest, EndlessLoopWithoutTimeEndsItsTrackInsteadOfHanging) {
  const TimelessLoopCase cases[] = {
      // Every pass strikes the sounding key again, which only extends it: no byte at all.
      {"re-struck key", Note(60, 0, 2, 100), 0},
      // Every pass writes bytes, so the turn keeps stopping for room in the ring and resumes
      // on the next call: the events still count from where the last time passed.
      {"controller", ControlChange(7, 100), 0},
      {"tempo change", Tempo(64), 0},
      // Every pass finds out again that the measure does not exist, in a long track.
      {"reference to a missing measure", SameMeasure(1000), 16000},
  };
  for (const TimelessLoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder song;
    std::vector<Event> events = {Note(60, 0, 2, 100), LoopStart(), c.body, LoopEnd(0)};
    events.insert(events.end(), c.markersAfter, Cmd(0xF6));
    song.Track(0).Events(events);
    song.Track(1).Channel(1).Events({Note(61, 4, 2, 100)});
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song));
    const RunResult result = Run(2000);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(g_engine.tracks[0].errorCode, TRACK_ERR_LOOP_DEPTH);
    // Track 1 played its note; track 0's note got its note-off once time moved on.
    const std::vector<TimedMessage> messages = SplitMessages(result.entries);
    EXPECT_NE(std::find(messages.begin(), messages.end(), kOtherTrackOn), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), kOtherTrackOff), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), TimedMessage{3, 0, {0x90, 60, 0}}),
              messages.end());
  }
}

struct TrackEdgeCase {
  const char* name;
  std::vector<Event> events;  // the end event follows them
  std::vector<TimedMessage> expected;
};

TEST_F(InterpreterTest, ReadingThatReachesATracksLastEventEndsThere) {
  // Track 0 is 44 + 4 * 4 bytes long: its end event sits at offset 56.
  const TrackEdgeCase cases[] = {
      {"exclusive data up to the end event",
       {Cmd(0x98, 4), Cmd(0xF7, 0, 0x41, 0x10), Cmd(0xF7, 0, 0x42, 0x12)},
       {{1, 0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}}}},
      {"link to the end event",
       {Note(60, 4, 2, 100), Cmd(0xFC, 0, 56, 0), Note(62, 4, 2, 100)},
       {{1, 0, {0x90, 60, 100}}, {3, 0, {0x90, 60, 0}}}},
      {"link past the track to a missing measure",
       {Note(60, 4, 2, 100), Cmd(0xFC, 5, 0xFC, 0xFF), Note(62, 4, 2, 100)},
       {{1, 0, {0x90, 60, 100}},
        {3, 0, {0x90, 60, 0}},
        {5, 0, {0x90, 62, 100}},
        {7, 0, {0x90, 62, 0}}}},
  };
  for (const TrackEdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SongBuilder song;
    song.Track(0).Events(c.events);
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song));
    const RunResult result = Run(100);
    ASSERT_TRUE(result.finished);
    ExpectSameMessages(SplitMessages(result.entries), c.expected);
    EXPECT_EQ(g_engine.tracks[0].errorCode, 0);
  }
}

TEST_F(InterpreterTest, EmptyOrFullyMutedSongsWriteNothing) {
  for (bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "all muted" : "all empty");
    SongBuilder song;
    if (muted) {
      for (int t = 0; t < 18; ++t) {
        song.Track(t).Muted().Events({Tempo(20), Note(60, 4, 2, 100), ControlChange(7, 1, 4)});
      }
    }
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song));
    const RunResult result = Run(10);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.entries.empty());
  }
}

// Every note-on has exactly one note-off on the same port, channel and key.
void ExpectNotesBalanced(const std::vector<TimedMessage>& messages) {
  std::map<std::tuple<int, int, int>, int> sounding;
  for (const TimedMessage& m : messages) {
    if ((m.bytes[0] & 0xF0) != 0x90) {
      continue;
    }
    int& count = sounding[{m.port, m.bytes[0] & 0x0F, m.bytes[1]}];
    if (m.bytes[2] != 0) {
      ++count;
    } else {
      ASSERT_GT(count, 0) << "note-off without note-on at tick " << m.tick;
      --count;
    }
  }
  for (const auto& [note, count] : sounding) {
    EXPECT_EQ(count, 0) << "port " << std::get<0>(note) << " channel " << std::get<1>(note)
                        << " key " << std::get<2>(note);
  }
}

TEST_F(InterpreterTest, LargestTracksFullOfZeroStepEventsPlayToTheEnd) {
  constexpr int kEvents = (engine::kMaxTrackSize - engine::kTrackHeaderSize) / 4 - 1;
  SongBuilder song;
  size_t controllers = 0;
  for (int t = 0; t < 18; ++t) {
    std::vector<Event> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) {
      // Track 17 is one single instant; the others let one step pass every 64 events.
      const uint8_t step = t != 17 && i % 64 == 63 ? 1 : 0;
      if (i % 4 == 0) {
        events.push_back(Note(static_cast<uint8_t>((i / 4 + t) % 128), step,
                              static_cast<uint8_t>(1 + i % 5), 100));
      } else {
        events.push_back(
            ControlChange(static_cast<uint8_t>(i % 120), static_cast<uint8_t>(t), step));
        ++controllers;
      }
    }
    song.Track(t).Channel(static_cast<uint8_t>(t < 16 ? t : 0x10 + t - 16)).Events(events);
  }
  ASSERT_EQ(song.Build().size(), engine::kHeaderSize + 18 * engine::kMaxTrackSize);
  ASSERT_NO_FATAL_FAILURE(Load(song));
  const RunResult result = Run(1000000);
  ASSERT_TRUE(result.finished);
  const std::vector<TimedMessage> messages = SplitMessages(result.entries);
  ExpectNotesBalanced(messages);
  const size_t sentControllers = static_cast<size_t>(
      std::count_if(messages.begin(), messages.end(),
                    [](const TimedMessage& m) { return (m.bytes[0] & 0xF0) == 0xB0; }));
  EXPECT_EQ(sentControllers, controllers);
  for (const OutputEntry& e : result.entries) {
    EXPECT_LE(e.bytes.size(), engine::kBlockDataSize);
  }
}

}  // namespace
}  // namespace taktor::test
