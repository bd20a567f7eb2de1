// Instants that carry more than one staging block: the bytes go out as several blocks of the
// same tick, in order, none lost, none repeated, none past a block's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/sequencer/interpreter_fixture.h"
#include "tests/sequencer/midi_messages.h"

namespace taktor::test {
namespace {

using engine::g_engine;
using engine::kBlockDataSize;

// Keeps the ring entries whole, one per block, so the size of the result counts blocks rather than
// messages. Both ports are mixed in it, which does not matter to the callers here because their
// songs play on one port only.
std::vector<OutputEntry> MidiAt(const std::vector<OutputEntry>& entries, uint32_t tick) {
  std::vector<OutputEntry> out;
  for (const OutputEntry& e : entries) {
    if (e.kind == EntryKind::kMidi && e.tick == tick) {
      out.push_back(e);
    }
  }
  return out;
}

// Under one running status the first block takes 511 controllers (1 + 511 x 2 = 1,023 bytes), and
// the other 90 of tick 1 follow in a second block that states 0xB0 again. The values count up
// modulo 128, so neighbours differ and a swapped or repeated message shows in the comparison.
// Controller 10 takes 4 ticks, which puts controller 11 at tick 5 and shows that time moves on
// normally after the overflow.
TEST_F(InterpreterTest, ZeroStepControllersBeyondOneBlockArriveInOrder) {
  std::vector<Event> events;
  std::vector<TimedMessage> expected;
  for (int i = 0; i < 600; ++i) {
    events.push_back(ControlChange(7, static_cast<uint8_t>(i % 128)));
    expected.push_back({1, 0, {0xB0, 7, static_cast<uint8_t>(i % 128)}});
  }
  events.push_back(ControlChange(10, 1, 4));
  events.push_back(ControlChange(11, 2));
  expected.push_back({1, 0, {0xB0, 10, 1}});
  expected.push_back({5, 0, {0xB0, 11, 2}});
  SongBuilder song;
  song.Track(0).Events(events);
  ASSERT_NO_FATAL_FAILURE(Load(song));
  const RunResult result = Run();
  ASSERT_TRUE(result.finished);
  ExpectSameMessages(SplitMessages(result.entries), expected);
  EXPECT_EQ(MidiAt(result.entries, 1).size(), 2u);  // 1,203 bytes: two blocks
}

TEST_F(InterpreterTest, NoteOffSweepBeyondOneBlockCompletesBeforeTheInstantsEvents) {
  // Tracks 0-15 hold 34 notes each on channels 0-15 of port A (1,104 bytes of note-ons, as many
  // of note-offs), tracks 16-17 on port B. Track 15 strikes key 0 again where all end.
  SongBuilder song;
  std::vector<TimedMessage> on, off, offB, onB;
  for (int t = 0; t < 18; ++t) {
    const int port = t < 16 ? 0 : 1;
    const uint8_t channel = static_cast<uint8_t>(t < 16 ? t : t - 16);
    std::vector<Event> events;
    for (uint8_t key = 0; key < 34; ++key) {
      // Keys 0 to 32 take no time and key 33 takes 4 ticks, so a track strikes all its notes at
      // tick 1. Held for 4 ticks, they end at tick 5, the instant at which the track reads its
      // next event.
      events.push_back(Note(key, key == 33 ? 4 : 0, 4, 100));
      (port == 0 ? on : onB).push_back({1, port, {static_cast<uint8_t>(0x90 | channel), key, 100}});
      (port == 0 ? off : offB).push_back({5, port, {static_cast<uint8_t>(0x90 | channel), key, 0}});
    }
    // This strike falls on tick 5 together with the release of the same key on channel 15; held 2
    // ticks, it ends at tick 7.
    if (t == 15) {
      events.push_back(Note(0, 4, 2, 100));
    }
    song.Track(t).Channel(static_cast<uint8_t>(port << 4 | channel)).Events(events);
  }
  ASSERT_NO_FATAL_FAILURE(Load(song));
  const RunResult result = Run();
  ASSERT_TRUE(result.finished);

  // Within a tick the entries of port A come before those of port B, so the new strike stands
  // between the two ports' note-offs of tick 5.
  std::vector<TimedMessage> expected = on;
  expected.insert(expected.end(), onB.begin(), onB.end());
  expected.insert(expected.end(), off.begin(), off.end());
  // Struck anew, not extended: the note-off of key 0 went out first.
  expected.push_back({5, 0, {0x9F, 0, 100}});
  expected.insert(expected.end(), offB.begin(), offB.end());
  expected.push_back({7, 0, {0x9F, 0, 0}});
  ExpectSameMessages(SplitMessages(result.entries), expected);
  // Splitting into messages hides the block layout, so the size limit is checked on the raw
  // entries.
  for (const OutputEntry& e : result.entries) {
    EXPECT_LE(e.bytes.size(), kBlockDataSize);
  }
}

struct ExclusiveSizeCase {
  int continuationEvents;  // two data bytes each
  bool sent;
};

// The exclusive takes 0xF0, two bytes per continuation event and 0xF7. With 511 events that is 1 +
// 1,022 + 1 = 1,024 bytes, exactly a block; with 512 it is 1,026, and nothing of it may go out,
// not even a truncated start.
TEST_F(InterpreterTest, TrackExclusiveLongerThanABlockIsSkipped) {
  const ExclusiveSizeCase cases[] = {{511, true}, {512, false}};
  for (const ExclusiveSizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.continuationEvents << " continuation events");
    std::vector<Event> events = {Cmd(0x98, 0)};
    for (int i = 0; i < c.continuationEvents; ++i) {
      events.push_back(Cmd(0xF7, 0, 0x01, 0x02));
    }
    events.push_back(Note(60, 4, 2, 100));
    SongBuilder song;
    song.Track(0).Events(events);
    // The drain gathers entries over its whole life, so each case needs a fresh one or it would
    // also see the messages of the case before.
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song));
    const RunResult result = Run();
    ASSERT_TRUE(result.finished);
    const std::vector<TimedMessage> messages = SplitMessages(result.entries);
    // The note gives a note-on and a note-off, and the exclusive adds one message in front when it
    // is sent. Stopping here on a wrong count also protects the indexing below.
    ASSERT_EQ(messages.size(), c.sent ? 3u : 2u);
    if (c.sent) {
      EXPECT_EQ(messages[0].bytes.size(), kBlockDataSize);
      EXPECT_EQ(messages[0].bytes.front(), 0xF0);
      EXPECT_EQ(messages[0].bytes.back(), 0xF7);
    }
    // Playback goes on after the exclusive either way.
    EXPECT_EQ(messages[messages.size() - 2], (TimedMessage{1, 0, {0x90, 60, 100}}));
  }
}

struct NearlyFullCase {
  const char* name;
  std::vector<Event> events;
  // Expected byte for byte. It opens with a status byte even where the status is unchanged, since
  // running status does not carry over from the first block.
  std::vector<uint8_t> secondBlock;
};

TEST_F(InterpreterTest, MessageThatDoesNotFitTheOpenBlockStartsAFreshOne) {
  // 511 controllers of one status fill 1,023 bytes of the block.
  const NearlyFullCase cases[] = {
      {"roland",
       {Cmd(0xDD, 0, 0x40, 0), Cmd(0xDE, 0, 0x7F, 0)},
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
      {"bank and program", {Cmd(0xE2, 0, 5, 8)}, {0xB0, 0x00, 0x08, 0x20, 0x00, 0xC0, 0x05}},
      {"user exclusive", {Cmd(0x90, 0, 0x12)}, {0xF0, 0x12, 0xF7}},
      {"note-on", {Note(60, 0, 2, 100)}, {0x90, 60, 100}},
      {"same status", {ControlChange(8, 9)}, {0xB0, 8, 9}},
      {"track exclusive", {Cmd(0x98, 0), Cmd(0xF7, 0, 0x7E, 0x7F)}, {0xF0, 0x7E, 0x7F, 0xF7}},
  };
  for (const NearlyFullCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Event> events;
    // One byte of the block stays free, too little even for the two data bytes of another
    // controller under the same status.
    for (int i = 0; i < 511; ++i) {
      events.push_back(ControlChange(7, 1));
    }
    events.insert(events.end(), c.events.begin(), c.events.end());
    events.push_back(Cmd(0x80, 4));  // time passes
    SongBuilder song;
    // The 0x80 is a placeholder that the calling event fills in: Cmd(0x90, 0, 0x12) sends 0xF0
    // 0x12 0xF7.
    song.UserExclusive(0, {0x80, 0xF7});
    song.Track(0).Events(events);
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song));
    const RunResult result = Run();
    ASSERT_TRUE(result.finished);
    // The note-on case releases its note at tick 3, so that message does not count among the
    // blocks of tick 1.
    const std::vector<OutputEntry> blocks = MidiAt(result.entries, 1);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes.size(), 1023u);
    EXPECT_EQ(blocks[1].bytes, c.secondBlock);
  }
}

}  // namespace
}  // namespace taktor::test
