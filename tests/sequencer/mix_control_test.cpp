// Mute, solo and transpose through FillStep with a consumer that keeps up: settings change at
// chosen song ticks between instants, and the notes and controllers that come out are compared
// with the ones worked out by hand. The builder's tracks start at tick 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/api/properties.h"
#include "engine/sequencer/interpreter.h"
#include "tests/sequencer/interpreter_fixture.h"
#include "tests/sequencer/midi_messages.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// One channel message as it left the interpreter.
struct Message {
  uint32_t tick;
  int port;
  uint8_t status, d1, d2;
  bool operator==(const Message&) const = default;
  // Members compare in declaration order, so a sorted list runs by tick first, then port, status
  // and data bytes. Moving a member would change the sort order.
  auto operator<=>(const Message&) const = default;
};

void PrintTo(const Message& m, std::ostream* out) {
  *out << "{tick " << m.tick << " port " << m.port << " " << std::hex << int{m.status} << " "
       << std::dec << int{m.d1} << " " << int{m.d2} << "}";
}

Message On(uint32_t tick, int port, int channel, uint8_t key, uint8_t velocity = 100) {
  return {tick, port, static_cast<uint8_t>(0x90 | channel), key, velocity};
}
// A note's end is a note-on with velocity 0, the form the expected lists count on. An end sent
// with status 0x80 would not match, as the filter below keeps just 0x90 and 0xB0.
Message Off(uint32_t tick, int port, int channel, uint8_t key) {
  return {tick, port, static_cast<uint8_t>(0x90 | channel), key, 0};
}
Message Cc(uint32_t tick, int port, int channel, uint8_t controller, uint8_t value) {
  return {tick, port, static_cast<uint8_t>(0xB0 | channel), controller, value};
}

// The notes and control changes of the output, sorted (messages of one tick may leave in
// either order).
std::vector<Message> NotesAndControllers(const std::vector<OutputEntry>& entries) {
  std::vector<Message> out;
  for (const TimedMessage& m : SplitMessages(entries)) {
    const uint8_t kind = m.bytes[0] & 0xF0;
    // The size check guards the reads of bytes 1 and 2, since a message cut off at the end of its
    // block comes back shorter.
    if ((kind == 0x90 || kind == 0xB0) && m.bytes.size() == 3) {
      out.push_back({m.tick, m.port, m.bytes[0], m.bytes[1], m.bytes[2]});
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A setting made once the song has been written up to `tick`.
struct Change {
  // Compared with port A's drained tick before the next FillStep. Tick 0 takes effect before
  // anything is written; a later tick takes effect after that instant's own events, so a change at
  // 11 leaves a note starting at 11 under the old setting.
  uint32_t tick;
  std::function<void()> apply;
};

// Serves the mute, solo and track mute masks alike, where bit n stands for channel or track n. A
// failed ASSERT leaves just this helper, and the test runs on with the setting refused.
void Mute(uint16_t id, uint32_t mask) {
  ASSERT_EQ(engine::SetMixLong(id, mask), 0);
}
void Transpose(int16_t semitones) {
  ASSERT_EQ(engine::SetTranspose(semitones), 0);
}

struct MixCase {
  std::string name;
  std::function<void(SongBuilder&)> build;
  std::vector<Change> changes;
  // May be listed in any order, because the test sorts a copy before comparing.
  std::vector<Message> expected;
};

void PrintTo(const MixCase& c, std::ostream* out) {
  *out << c.name;
}

// GS part 2 set to drum map 1: device 10, model 42, address 40 12 15.
std::vector<Event> Part2ToDrums() {
  // Every command has a step of 0, so a note placed after these still starts at tick 1.
  return {Cmd(0xDF, 0, 0x10, 0x42), Cmd(0xDD, 0, 0x40, 0x12), Cmd(0xDE, 0, 0x15, 0x01)};
}

std::vector<MixCase> Cases() {
  std::vector<MixCase> cases;
  // Note 60 would last until 31, but the mute ends it at 1 and no second end follows. Note 62
  // starts at 11, just before the unmute applies, and stays silent while controller 7 of the same
  // tick passes.
  cases.push_back({"MutedChannelEndsItsNoteAtOnceKeepsControllersAndSoundsAgainWhenUnmuted",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 10, 30, 100), ControlChange(7, 90),
                                           Note(62, 10, 5, 100), Note(64, 10, 5, 100)});
                     song.Track(1).Channel(1).Events({Note(70, 10, 30, 100)});
                   },
                   {{1, [] { Mute(PROP_MUTE_A, 0x0001); }}, {11, [] { Mute(PROP_MUTE_A, 0); }}},
                   {On(1, 0, 0, 60), Off(1, 0, 0, 60), On(1, 0, 1, 70), Cc(11, 0, 0, 7, 90),
                    On(21, 0, 0, 64), Off(26, 0, 0, 64), Off(31, 0, 1, 70)}});
  // Channel 0x10 is channel 0 of port B, hence bit 0 of the port B mask.
  cases.push_back({"SoloOfTwoChannelsOnBothPortsSilencesTheOthers",
                   [](SongBuilder& song) {
                     song.Track(0).Channel(0).Events({Note(60, 4, 2, 100)});
                     song.Track(1).Channel(1).Events({Note(61, 4, 2, 100)});
                     song.Track(2).Channel(0x10).Events({Note(62, 4, 2, 100)});
                     song.Track(3).Channel(0x11).Events({Note(63, 4, 2, 100)});
                   },
                   {{0,
                     [] {
                       Mute(PROP_SOLO_A, 0x0002);
                       Mute(PROP_SOLO_B, 0x0001);
                     }}},
                   {On(1, 0, 1, 61), Off(3, 0, 1, 61), On(1, 1, 0, 62), Off(3, 1, 0, 62)}});
  // The solo cuts note 60 at 1 instead of 21 and keeps its repeat silent. Note 61 has a gate equal
  // to its step, so at 21 it must both end and strike again.
  cases.push_back({"SoloAndMuteChangedMidNoteEndTheNotesThatNoLongerSound",
                   [](SongBuilder& song) {
                     song.Track(0).Channel(0).Events({Note(60, 20, 20, 100), Note(60, 4, 2, 100)});
                     song.Track(1).Channel(1).Events({Note(61, 20, 20, 100), Note(61, 4, 2, 100)});
                   },
                   {{1, [] { Mute(PROP_SOLO_A, 0x0002); }}},
                   {On(1, 0, 0, 60), Off(1, 0, 0, 60), On(1, 0, 1, 61), Off(21, 0, 1, 61),
                    On(21, 0, 1, 61), Off(23, 0, 1, 61)}});
  // A note ends on the key it was struck with: 60 sounds as 62 and ends as 62 at 26, though the
  // shift is -3 by then. Note 64 at 21 still gets -3 and gives 61. Note 126 at 31 would become
  // 128, beyond the MIDI range, and is expected not to sound.
  cases.push_back(
      {"TransposeUpThenDownWithNotesHeldAcrossTheChange",
       [](SongBuilder& song) {
         song.Track(0).Events({Note(60, 10, 25, 100), Note(62, 10, 25, 100), Note(64, 10, 5, 100),
                               Note(126, 10, 5, 100)});
       },
       {{0, [] { Transpose(2); }}, {1, [] { Transpose(-3); }}, {21, [] { Transpose(2); }}},
       {On(1, 0, 0, 62), Off(26, 0, 0, 62), On(11, 0, 0, 59), Off(36, 0, 0, 59), On(21, 0, 0, 61),
        Off(26, 0, 0, 61)}});
  // Three ways to be exempt: channel 9, a track key of 0x80, and a part switched to drums by
  // exclusive. Track 3 is the control, with 60 + 5 = 65.
  cases.push_back({"DrumChannelsAndRhythmTracksAreNotTransposed",
                   [](SongBuilder& song) {
                     song.Track(0).Channel(9).Events({Note(36, 4, 2, 100)});
                     song.Track(1).Channel(2).Key(0x80).Events({Note(38, 4, 2, 100)});
                     std::vector<Event> part2 = Part2ToDrums();
                     part2.push_back(Note(42, 4, 2, 100));
                     song.Track(2).Channel(1).Events(part2);
                     song.Track(3).Channel(3).Events({Note(60, 4, 2, 100)});
                   },
                   {{0, [] { Transpose(5); }}},
                   {On(1, 0, 9, 36), Off(3, 0, 9, 36), On(1, 0, 2, 38), Off(3, 0, 2, 38),
                    On(1, 0, 1, 42), Off(3, 0, 1, 42), On(1, 0, 3, 65), Off(3, 0, 3, 65)}});
  cases.push_back({"GsPartSetBackToNormalIsTransposedAgain",
                   [](SongBuilder& song) {
                     std::vector<Event> events = Part2ToDrums();
                     events.push_back(Note(42, 4, 2, 100));
                     // Sends just the last address byte and the value, relying on the device and
                     // base address set earlier still being in force.
                     events.push_back(Cmd(0xDE, 0, 0x15, 0x00));
                     events.push_back(Note(42, 4, 2, 100));
                     song.Track(0).Channel(1).Events(events);
                   },
                   {{0, [] { Transpose(-2); }}},
                   {On(1, 0, 1, 42), Off(3, 0, 1, 42), On(5, 0, 1, 40), Off(7, 0, 1, 40)}});
  // Both tracks play on channel 0. The muted track's controller 10 still goes out, but its note 67
  // does not.
  cases.push_back({"MutedTrackLeavesTheOtherTrackOfItsChannelSounding",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 10, 10, 100), Note(60, 4, 2, 100)});
                     song.Track(1).Events({ControlChange(10, 20), Note(67, 10, 30, 100)});
                   },
                   {{0, [] { Mute(PROP_TRACK_MUTE, 0x0002); }}},
                   {On(1, 0, 0, 60), Cc(1, 0, 0, 10, 20), Off(11, 0, 0, 60), On(11, 0, 0, 60),
                    Off(13, 0, 0, 60)}});
  return cases;
}

class MixControlTest : public InterpreterTest, public testing::WithParamInterface<MixCase> {};

TEST_P(MixControlTest, NotesFollowTheSettings) {
  const MixCase& c = GetParam();
  SongBuilder song;
  c.build(song);
  Load(song, "mix." + c.name);
  size_t next = 0;
  // The mask reaches zero when no track has work left; the call limit turns a song that never ends
  // into a failure instead of a hang.
  for (int calls = 0; calls < 10000 && g_engine.workTrackMask.load() != 0; ++calls) {
    // Changes must be listed by rising tick, since one that is not yet due holds back those after
    // it. The loop applies several that fall due together.
    while (next < c.changes.size() && drain_.Tick(0) >= c.changes[next].tick) {
      c.changes[next++].apply();
    }
    engine::FillStep();
    // Emptying the rings after each step keeps the tick current for the changes and leaves the
    // interpreter room to write.
    drain_.Drain();
  }
  ASSERT_EQ(g_engine.workTrackMask.load(), 0u) << "the song did not end";
  EXPECT_EQ(next, c.changes.size()) << "a change came after the song's end";
  std::vector<Message> expected = c.expected;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NotesAndControllers(drain_.Entries()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MixControlTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<MixCase>& param) {
                           // The name becomes part of the test's name, so it must be unique and
                           // hold only letters, digits and underscores.
                           return param.param.name;
                         });

}  // namespace
}  // namespace taktor::test
