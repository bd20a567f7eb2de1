// Whole songs through FillStep with a consumer that always keeps up: the flattened output of
// each feature against the stream worked out by hand. All tracks start at tick 1 unless they
// have a step shift; the builder's songs run at timebase 48.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "tests/sequencer/interpreter_fixture.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// One row of the table: how to build a song and the entries it must give. `build` runs once for
// each file form on a new builder, so it must not depend on an earlier run. The default
// noteOffStatus of 0x90 makes a note-off a note-on with velocity 0.
struct SongCase {
  std::string name;
  std::function<void(SongBuilder&)> build;
  std::vector<OutputEntry> expected;
  uint8_t noteOffStatus = 0x90;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails,
// instead of a dump of the object's bytes.
void PrintTo(const SongCase& c, std::ostream* out) {
  *out << c.name;
}

// The note-on and note-off of one note on port A.
void AddNote(std::vector<OutputEntry>& out, uint32_t on, uint32_t off, uint8_t channel, uint8_t key,
             uint8_t velocity) {
  // The channel is or-ed into the status byte, so it must be 0 to 15. The note-off is written with
  // status 0x90, which fits only cases that keep the default noteOffStatus.
  out.push_back(Midi(on, 0, {static_cast<uint8_t>(0x90 | channel), key, velocity}));
  out.push_back(Midi(off, 0, {static_cast<uint8_t>(0x90 | channel), key, 0}));
}

// A loop body of one note played `count` times, then one more note.
SongCase LoopCase(uint8_t count) {
  // `count` must be at least 1, as a loop end with 0 repeats forever.
  SongCase c;
  c.name = "LoopPlayedTimes" + std::to_string(count);
  // The count is captured by value because the lambda is called long after this function has
  // returned.
  c.build = [count](SongBuilder& song) {
    song.Track(0).Events({LoopStart(), Note(60, 4, 2, 100), LoopEnd(count), Note(62, 4, 2, 100)});
  };
  // Each pass lasts the four steps of its note: with a count of 3 the note-ons fall at 1, 5 and 9,
  // each note-off two ticks later.
  for (uint32_t pass = 0; pass < count; ++pass) {
    AddNote(c.expected, 1 + 4 * pass, 3 + 4 * pass, 0, 60, 100);
  }
  // The last note follows the final pass without a gap. For a count of 2 it sounds from 9 to 11.
  AddNote(c.expected, 1 + 4 * count, 3 + 4 * count, 0, 62, 100);
  return c;
}

// Notes: their gates, steps, keys and the note-off status.
void AddNoteCases(std::vector<SongCase>& cases) {
  // A note's arguments are key, step, gate and velocity. The step sets when the next event comes,
  // the gate when the note ends: the second note starts at 1 + 10 = 11 and ends at 11 + 20 = 31,
  // though its step is over at 21. The song must go on until that note-off is out.
  cases.push_back({"NoteOnAndOffFollowGateAndStep",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 10, 5, 100), Note(62, 10, 20, 90)});
                   },
                   {Midi(1, 0, {0x90, 60, 100}), Midi(6, 0, {0x90, 60, 0}),
                    Midi(11, 0, {0x90, 62, 90}), Midi(31, 0, {0x90, 62, 0})}});
  // The status 0x80 is joined with channel 3 to give 0x83. The velocity of the note-off stays 0.
  cases.push_back({"NoteOffsUseTheChosenNoteOffStatus",
                   [](SongBuilder& song) {
                     song.Track(0).Channel(3).Events({Note(60, 4, 2, 100), Note(61, 4, 2, 100)});
                   },
                   {Midi(1, 0, {0x93, 60, 100}), Midi(3, 0, {0x83, 60, 0}),
                    Midi(5, 0, {0x93, 61, 100}), Midi(7, 0, {0x83, 61, 0})},
                   0x80});
  // The silent notes still take their steps, so the third note comes at 1 + 2 + 2 = 5.
  cases.push_back(
      {"GateOrVelocityZeroSoundsNothing",
       [](SongBuilder& song) {
         song.Track(0).Events({Note(60, 2, 0, 100), Note(61, 2, 5, 0), Note(62, 2, 1, 100)});
       },
       {Midi(5, 0, {0x90, 62, 100}), Midi(6, 0, {0x90, 62, 0})}});
  // The smallest shift, -3, becomes tick 1 and the others keep their distance from it: shift 0
  // starts at 4, shift 2 at 6.
  cases.push_back(
      {"StepShiftsDelayTracksFromTheEarliest",
       [](SongBuilder& song) {
         song.Track(0).Channel(0).StepShift(0).Events({Note(60, 4, 1, 100)});
         song.Track(1).Channel(1).StepShift(-3).Events({Note(61, 4, 1, 100)});
         song.Track(2).Channel(2).StepShift(2).Events({Note(62, 4, 1, 100)});
       },
       {Midi(1, 0, {0x91, 61, 100}), Midi(2, 0, {0x91, 61, 0}), Midi(4, 0, {0x90, 60, 100}),
        Midi(5, 0, {0x90, 60, 0}), Midi(6, 0, {0x92, 62, 100}), Midi(7, 0, {0x92, 62, 0})}});
  cases.push_back({"KeyShiftAddsPlayBiasUnlessSwitchedOff",
                   [](SongBuilder& song) {
                     song.PlayBias(3);
                     // The key byte and the play bias are both added: 60 + 2 + 3 = 65.
                     song.Track(0).Channel(0).Key(0x02).Events({Note(60, 4, 2, 100)});
                     // Bit 7 switches the whole shift off. Neither the 5 in the low bits nor the
                     // bias is added, so the key stays 60.
                     song.Track(1).Channel(1).Key(0x85).Events({Note(60, 4, 2, 100)});
                     // The low seven bits are signed, so 0x7E is -2 and the key becomes 60 - 2 + 3
                     // = 61.
                     song.Track(2).Channel(2).Key(0x7E).Events({Note(60, 4, 2, 100)});
                     // Pushed above 127: dropped, and no note-off is queued for it.
                     song.Track(3).Channel(3).Key(0x02).Events({Note(125, 4, 2, 100)});
                   },
                   {Midi(1, 0, {0x90, 65, 100, 0x91, 60, 100, 0x92, 61, 100}),
                    Midi(3, 0, {0x90, 65, 0, 0x91, 60, 0, 0x92, 61, 0})}});
  // The first note would end at 1 + 10 = 11. The same key comes again at 5 while it still sounds,
  // so only its end moves, to 5 + 10 = 15.
  cases.push_back({"ReStruckKeyExtendsItsGateAndSendsNothing",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 4, 10, 100), Note(60, 4, 10, 100)});
                   },
                   {Midi(1, 0, {0x90, 60, 100}), Midi(15, 0, {0x90, 60, 0})}});
  // The newer gate wins even when it ends earlier: the second strike at 2 with gate 2 moves the
  // end from 11 to 4.
  cases.push_back({"ReStruckKeyWithAShorterGateEndsSooner",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 1, 10, 100), Note(60, 4, 2, 100)});
                   },
                   {Midi(1, 0, {0x90, 60, 100}), Midi(4, 0, {0x90, 60, 0})}});
  // At tick 3 the note-off of key 60 goes out before the new note-on, which is why its slot is
  // free for key 64. The other three notes all end at 8: 3 + 5 for key 64, 2 + 6 for key 62 and 1
  // + 7 for key 61. Their note-offs share one status byte.
  cases.push_back(
      {"DueNoteOffsGoOutInTrackAndSlotOrder",
       [](SongBuilder& song) {
         // Track 0's first slot is freed at 3 and taken by a note that ends at 8
         // with the one in its second slot and track 1's, queued before both.
         song.Track(0).Events({Note(60, 1, 2, 100), Note(62, 1, 6, 100), Note(64, 4, 5, 100)});
         song.Track(1).Events({Note(61, 4, 7, 100)});
       },
       {Midi(1, 0, {0x90, 60, 100, 0x90, 61, 100}), Midi(2, 0, {0x90, 62, 100}),
        Midi(3, 0, {0x90, 60, 0, 0x90, 64, 100}), Midi(8, 0, {0x90, 64, 0, 62, 0, 61, 0})}});
  // Sounding keys are kept for each track. The second strike of key 60 comes from another track on
  // the same channel, so it is sent and not taken as a re-strike, and two note-offs follow.
  cases.push_back({"TwoTracksOnOneKeyEachSendTheirOwnNotes",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 4, 2, 100)});
                     song.Track(1).Events({Note(60, 4, 2, 90)});
                   },
                   // Every turn starts without running status; the note-off sweep keeps it.
                   {Midi(1, 0, {0x90, 60, 100, 0x90, 60, 90}), Midi(3, 0, {0x90, 60, 0, 60, 0})}});
}

// Loops, and the channel byte that picks a channel and a port.
void AddLoopAndPortCases(std::vector<SongCase>& cases) {
  // The count is the number of times the body is played, not of repeats: 1 plays it once.
  cases.push_back(LoopCase(1));
  cases.push_back(LoopCase(2));
  cases.push_back(LoopCase(3));
  // The stray loop end takes no time and jumps nowhere, so the second note follows at 1 + 4 = 5.
  cases.push_back({"LoopEndWithoutLoopStartIsSkipped",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 4, 2, 100), LoopEnd(2), Note(62, 4, 2, 100)});
                   },
                   {Midi(1, 0, {0x90, 60, 100}), Midi(3, 0, {0x90, 60, 0}),
                    Midi(5, 0, {0x90, 62, 100}), Midi(7, 0, {0x90, 62, 0})}});
  // A channel value of 0 turns the track's output off. Key 62 and the controller fall in the same
  // instant as the change, key 64 four steps later, and none of them is sent.
  cases.push_back({"ChannelOffSilencesTheRestOfTheInstantAndTheSong",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 0, 5, 100), Cmd(0xE6, 0, 0),
                                           Note(62, 0, 5, 100), ControlChange(7, 100, 4),
                                           Note(64, 4, 5, 100)});
                   },
                   // The note struck before the change still gets its note-off.
                   {Midi(1, 0, {0x90, 60, 100}), Midi(6, 0, {0x90, 60, 0})}});
  // The channel event counts from 1, since its 0 means off. 20 - 1 = 19 = 0x13, which is port B
  // and channel 3.
  cases.push_back({"ChannelTwentyIsPortBChannelThree",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Cmd(0xE6, 0, 20), Note(60, 4, 2, 100)});
                   },
                   {Midi(1, 1, {0x93, 60, 100}), Midi(3, 1, {0x93, 60, 0})}});
  // The track's own channel byte counts from 0: in 0x13 bit 4 picks port B and the low four bits
  // channel 3. This is the same place that the channel event above calls 20.
  cases.push_back(
      {"ChannelByteBitFourSelectsPortB",
       [](SongBuilder& song) { song.Track(0).Channel(0x13).Events({ControlChange(7, 90, 4)}); },
       {Midi(1, 1, {0xB3, 7, 90})}});
}

// Exclusives and channel messages other than notes.
void AddMessageCases(std::vector<SongCase>& cases) {
  // Command 0x90 sends entry 0, and the leading 0xF0 is added in sending. 0x83 starts the sum and
  // 0x84 is replaced by the checksum, so neither goes out as itself. The sum is 0x40 + 0x7F =
  // 0xBF, its low seven bits are 0x3F, and 0x80 - 0x3F gives 0x41.
  cases.push_back(
      {"UserExclusiveChecksumCoversBytesAfterItsStart",
       [](SongBuilder& song) {
         song.UserExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x00, 0x84, 0xF7});
         song.Track(0).Events({Cmd(0x90, 4)});
       },
       {Midi(1, 0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})}});
  // The low digit of the command picks the entry, here 5 and then 1. 0x80 and 0x81 become the
  // event's two bytes 0x11 and 0x22, and 0x82 becomes channel 6. The sum covers only the 0x01
  // after 0x83, so the checksum is 0x7F.
  cases.push_back(
      {"UserExclusivePlaceholdersTakeEventBytesAndChannel",
       [](SongBuilder& song) {
         song.UserExclusive(5, {0x80, 0x81, 0x82, 0x83, 0x01, 0x84, 0xF7});
         song.Track(0).Channel(6).Events({Cmd(0x95, 0, 0x11, 0x22), Cmd(0x91, 4, 0x11, 0x22)});
       },
       // Entry 1 is empty and sends nothing.
       {Midi(1, 0, {0xF0, 0x11, 0x22, 0x06, 0x01, 0x7F, 0xF7})}});
  // 0xDD only stores the upper two address bytes, 0x40 and 0x00. 0xDE sends the message with the
  // last address byte 0x7F and the data byte 0x00. Device 0x10 and model 0x16 apply until a track
  // changes them.
  cases.push_back(
      {"RolandParameterWithInitialDeviceAndModel",
       [](SongBuilder& song) {
         song.Track(0).Events({Cmd(0xDD, 0, 0x40, 0x00), Cmd(0xDE, 4, 0x7F, 0x00)});
       },
       {Midi(1, 0, {0xF0, 0x41, 0x10, 0x16, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})}});
  // 0xDF sends nothing itself and must come before the 0xDE that uses its values. The checksum
  // covers address and data but not device and model: 0x10 + 0x01 + 0x30 + 0x05 = 0x46, and 0x80 -
  // 0x46 = 0x3A.
  cases.push_back(
      {"RolandDeviceEventChangesDeviceAndModel",
       [](SongBuilder& song) {
         song.Track(0).Events(
             {Cmd(0xDF, 0, 0x11, 0x42), Cmd(0xDD, 0, 0x10, 0x01), Cmd(0xDE, 4, 0x30, 0x05)});
       },
       {Midi(1, 0, {0xF0, 0x41, 0x11, 0x42, 0x12, 0x10, 0x01, 0x30, 0x05, 0x3A, 0xF7})}});
  // The event holds program 5 and bank 8. The bank goes out first, as controllers 0 and 32,
  // because a bank select takes effect with the program change that follows. The second controller
  // needs no status byte of its own.
  cases.push_back({"BankAndProgramShareRunningStatus",
                   [](SongBuilder& song) { song.Track(0).Channel(2).Events({Cmd(0xE2, 4, 5, 8)}); },
                   {Midi(1, 0, {0xB2, 0x00, 0x08, 0x20, 0x00, 0xC2, 0x05})}});
  // All events but the last have step 0, so they share one block in track order. They become
  // channel pressure, program change, key pressure and pitch bend, each with its own status. The
  // two controllers at the end share 0xB1.
  cases.push_back(
      {"OtherChannelMessages",
       [](SongBuilder& song) {
         song.Track(0).Channel(1).Events({Cmd(0xEA, 0, 0x40), Cmd(0xEC, 0, 0x05),
                                          Cmd(0xED, 0, 60, 0x30), Cmd(0xEE, 0, 0x00, 0x40),
                                          ControlChange(10, 64), ControlChange(11, 99, 4)});
       },
       {Midi(1, 0,
             {0xD1, 0x40, 0xC1, 0x05, 0xA1, 60, 0x30, 0xE1, 0x00, 0x40, 0xB1, 10, 64, 11, 99})}});
  // Each continuation event adds two bytes to the message. 0x80 takes the first byte of the 0x98
  // event, 0x10, so the sum is 0x40 + 0x00 + 0x10 = 0x50 and the checksum 0x30. The time is the
  // step of the 0x98 event: the note comes at 1 + 4 = 5.
  cases.push_back({"TrackExclusiveFromContinuationEvents",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Cmd(0x98, 4, 0x10, 0x20), Cmd(0xF7, 0, 0x41, 0x10),
                                           Cmd(0xF7, 0, 0x42, 0x12), Cmd(0xF7, 0, 0x83, 0x40),
                                           Cmd(0xF7, 0, 0x00, 0x80), Cmd(0xF7, 0, 0x84, 0xF7),
                                           Note(60, 4, 2, 100)});
                   },
                   {Midi(1, 0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x10, 0x30, 0xF7}),
                    Midi(5, 0, {0x90, 60, 100}), Midi(7, 0, {0x90, 60, 0})}});
  // This data has no 0xF7 of its own. The first event that is not a continuation ends the message,
  // the end byte is added, and that event then plays as usual in the same instant.
  cases.push_back({"TrackExclusiveEndsWhereContinuationsEnd",
                   [](SongBuilder& song) {
                     song.Track(0).Events({Note(60, 0, 2, 100), Cmd(0x98, 0),
                                           Cmd(0xF7, 0, 0x01, 0x02), Note(61, 4, 2, 100),
                                           Cmd(0x98, 0), ControlChange(7, 1, 4)});
                   },
                   // The exclusive resets running status; the empty second one sends nothing.
                   {Midi(1, 0, {0x90, 60, 100, 0xF0, 0x01, 0x02, 0xF7, 0x90, 61, 100}),
                    Midi(3, 0, {0x90, 60, 0, 61, 0}), Midi(5, 0, {0xB0, 7, 1})}});
}

// Tempo and measure records, and borrowed measures.
void AddTempoAndMeasureCases(std::vector<SongCase>& cases) {
  // Each port has its own ring, so track 1's tempo change appears on port B at 1 + 6 = 7. The
  // third argument of Tempo comes out as the record's last field: 2 for a change that glides, 0
  // for one without it.
  cases.push_back(
      {"TempoRecordsGoToTheRingOfTheTracksPort",
       [](SongBuilder& song) {
         song.Track(0).Events({Tempo(32), ControlChange(7, 1, 4), Tempo(64, 4, 2)});
         song.Track(1).Channel(0x10).Events({Note(60, 6, 2, 100), Tempo(80, 2)});
       },
       {TempoRecord(1, 0, 32, 0), Midi(1, 0, {0xB0, 7, 1}), Midi(1, 1, {0x90, 60, 100}),
        Midi(3, 1, {0x90, 60, 0}), TempoRecord(5, 0, 64, 2), TempoRecord(7, 1, 80, 0)}});
  // Track 1 passes two measure ends at tick 1 and is then in measure 3. Track 0 enters its second
  // measure at 5, but the record still says 3, the largest so far. At 9 track 0 reaches measure 3
  // itself, and the number does not change.
  cases.push_back({"MeasureRecordsCarryTheLargestMeasureOfAllTracks",
                   [](SongBuilder& song) {
                     song.Track(0).Events(
                         {Note(60, 4, 2, 100), MeasureEnd(), Note(62, 4, 2, 100), MeasureEnd()});
                     song.Track(1).Events({MeasureEnd(), MeasureEnd(), Note(64, 12, 2, 100)});
                   },
                   {Midi(1, 0, {0x90, 60, 100, 0x90, 64, 100}), MeasureRecord(1, 3),
                    Midi(3, 0, {0x90, 60, 0, 64, 0}), Midi(5, 0, {0x90, 62, 100}),
                    MeasureRecord(5, 3), Midi(7, 0, {0x90, 62, 0}), MeasureRecord(9, 3)}});
  // The muted track still runs through its steps, so its tempo change comes at 1 + 4 = 5. Its note
  // and controller are dropped.
  cases.push_back(
      {"MutedTrackKeepsItsTempoChanges",
       [](SongBuilder& song) {
         song.Track(0).Events({Note(60, 8, 2, 100)});
         song.Track(1).Muted().Events({Note(70, 4, 2, 100), Tempo(48, 4), ControlChange(7, 5, 4)});
       },
       {Midi(1, 0, {0x90, 60, 100}), Midi(3, 0, {0x90, 60, 0}), TempoRecord(5, 0, 48, 0)}});
  // References count measures from 0, so this one plays the first measure again from tick 5. The
  // borrowed measure's end leads back to the event after the reference, at 9. The measure number
  // does not go back with it: it runs 2, then 3.
  cases.push_back({"SameMeasureBorrowsAMeasureAndReturns",
                   [](SongBuilder& song) {
                     song.Track(0).Events(
                         {Note(60, 4, 2, 100), MeasureEnd(), SameMeasure(0), Note(62, 4, 2, 100)});
                   },
                   {Midi(1, 0, {0x90, 60, 100}), MeasureRecord(5, 2), Midi(3, 0, {0x90, 60, 0}),
                    Midi(5, 0, {0x90, 60, 100}), Midi(7, 0, {0x90, 60, 0}), MeasureRecord(9, 3),
                    Midi(9, 0, {0x90, 62, 100}), Midi(11, 0, {0x90, 62, 0})}});
}

std::vector<SongCase> Cases() {
  std::vector<SongCase> cases;
  AddNoteCases(cases);
  AddLoopAndPortCases(cases);
  AddMessageCases(cases);
  AddTempoAndMeasureCases(cases);
  return cases;
}

// Joins the interpreter fixture, which loads and runs songs, with one SongCase as the parameter.
class SongOutputTest : public InterpreterTest, public testing::WithParamInterface<SongCase> {};

TEST_P(SongOutputTest, FlattenedOutputMatches) {
  std::vector<OutputEntry> expected = GetParam().expected;
  // Cases may list their entries track by track, as the sort puts them in the order of the output:
  // by tick, then by port. It must be stable, because entries of the same tick and port are
  // compared in the order they were written down.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const OutputEntry& a, const OutputEntry& b) {
                     return a.tick != b.tick ? a.tick < b.tick : a.port < b.port;
                   });
  // The same song stored as RCP and as RCP3.0 plays the same.
  for (bool rcp3 : {false, true}) {
    SCOPED_TRACE(rcp3 ? "RCP3.0" : "RCP");
    SongBuilder song;
    // The song is built anew for each form, so nothing done while writing the first file can reach
    // the second.
    GetParam().build(song);
    if (rcp3) {
      ASSERT_NO_FATAL_FAILURE(LoadFile(song.WriteTempRcp3(GetParam().name)));
    } else {
      ASSERT_NO_FATAL_FAILURE(Load(song, GetParam().name));
    }
    // Must be set before Run, as the note-offs are written during the run.
    g_engine.noteOffStatus = GetParam().noteOffStatus;
    // The argument only limits the run. A song that does not end by itself within it comes back
    // with `finished` false.
    RunResult result = Run(10000);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.entries, expected);
    // The next form starts again at tick 1, so it gets a new drain.
    drain_ = RingDrain();
  }
}

INSTANTIATE_TEST_SUITE_P(Features, SongOutputTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SongCase>& param) {
                           // GoogleTest wants these names unique and made of letters, digits and
                           // underscores, which binds the name of every new case. The name also
                           // goes into the name of the song's file.
                           return param.param.name;
                         });

}  // namespace
}  // namespace taktor::test

namespace taktor::test {
namespace {

class SongFormsOutputTest : public InterpreterTest {};

// RCP3.0 steps and gates are 16 bits wide: a note may last longer than 255 steps and be
// followed after more than 255, up to 65535 of each.
TEST_F(SongFormsOutputTest, SixteenBitStepsAndGates) {
  SongBuilder song;
  // The arguments are key, step, gate and velocity, as with Note. The three notes start at 1, 1001
  // and 1301.
  song.Track(0).WideEvents(
      {WideNote(60, 1000, 700, 100), WideNote(62, 300, 65535, 90), WideNote(64, 65535, 2, 80)});
  ASSERT_NO_FATAL_FAILURE(LoadFile(song.WriteTempRcp3("wide")));
  RunResult result = Run(10000);
  EXPECT_TRUE(result.finished);
  // Key 62 sounds from 1001 for 65535 ticks, to 66536. Key 64 starts and ends inside that time, so
  // its entries come first. The last step runs to 66836, after the last note-off.
  const std::vector<OutputEntry> expected = {
      Midi(1, 0, {0x90, 60, 100}),   Midi(701, 0, {0x90, 60, 0}),
      Midi(1001, 0, {0x90, 62, 90}), Midi(1301, 0, {0x90, 64, 80}),
      Midi(1303, 0, {0x90, 64, 0}),  Midi(1001 + 65535, 0, {0x90, 62, 0})};
  EXPECT_EQ(result.entries, expected);
  // Build makes the RCP form. It must refuse these events: cut to 8 bits, a step of 1000 would
  // turn into 232 unnoticed.
  EXPECT_THROW(song.Build(), std::logic_error) << "RCP events hold 8-bit steps";
}

// A user exclusive entry holds a label and its data: 24 + 24 bytes in RCP files, 23 + 25 in
// RCP3.0 files. Data that fills the field is sent whole, and no label byte goes with it.
TEST_F(SongFormsOutputTest, UserExclusiveDataFillsItsField) {
  // The 25 bytes, 0x10 to 0x28, are one more than the RCP field holds. All are below 0x80, so none
  // is taken for a placeholder.
  std::vector<uint8_t> data;
  for (uint8_t i = 0; i < 25; ++i) {
    data.push_back(static_cast<uint8_t>(0x10 + i));
  }
  for (bool rcp3 : {false, true}) {
    SCOPED_TRACE(rcp3 ? "RCP3.0" : "RCP");
    SongBuilder song;
    // The label fills its field too, leaving no gap between it and the data. An 'L' is 0x4C, a
    // value the data does not contain, so a label byte in the message would show.
    song.UserExclusiveLabel(3, std::string(24, 'L'));
    song.UserExclusive(3, data);
    song.Track(0).Events({Cmd(0x93, 4)});
    ASSERT_NO_FATAL_FAILURE(rcp3 ? LoadFile(song.WriteTempRcp3("exclusive"))
                                 : Load(song, "exclusive"));
    std::vector<uint8_t> message = {0xF0};
    // RCP keeps the first 24 bytes and the message ends with 0x27. RCP3.0 keeps all 25 and ends
    // with 0x28. The data holds no 0xF7, so the end byte expected after it is added in sending.
    message.insert(message.end(), data.begin(), data.begin() + (rcp3 ? 25 : 24));
    message.push_back(0xF7);
    RunResult result = Run(100);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.entries, (std::vector<OutputEntry>{Midi(1, 0, message)}));
    drain_ = RingDrain();
  }
}

// Every track of a 36-track song plays, in either form: track t strikes key 40 + t on channel
// t mod 16, port A for tracks 0-17 and port B for the rest.
TEST_F(SongFormsOutputTest, ThirtySixTracksAllPlay) {
  SongBuilder song;
  song.TrackCount(36);
  std::vector<OutputEntry> expected;
  for (int t = 0; t < 36; ++t) {
    const auto channel = static_cast<uint8_t>(t % 16);
    const int port = t < 18 ? 0 : 1;
    // The port goes into bit 4 of the channel byte: track 20 gets 0x14, port B and channel 4.
    // Tracks 0 and 16 share a channel on port A, but their keys differ, so no note is taken for a
    // re-strike.
    song.Track(t)
        .Channel(static_cast<uint8_t>(port << 4 | channel))
        .Events({Note(static_cast<uint8_t>(40 + t), static_cast<uint8_t>(10 + t), 5, 100)});
    expected.push_back(
        Midi(1, port, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + t), 100}));
    // Every gate is 5, so all note-offs fall at 1 + 5 = 6, before the shortest step of 10 is over.
    expected.push_back(
        Midi(6, port, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + t), 0}));
  }
  // The list was filled with note-on and note-off side by side. The sort gathers tick 1 before
  // tick 6 and port A before port B, and being stable it keeps the track order within each group.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const OutputEntry& a, const OutputEntry& b) {
                     return a.tick != b.tick ? a.tick < b.tick : a.port < b.port;
                   });
  for (bool rcp3 : {false, true}) {
    SCOPED_TRACE(rcp3 ? "RCP3.0" : "RCP");
    drain_ = RingDrain();
    // Both files are written from the one builder, so the two forms hold the same song.
    ASSERT_NO_FATAL_FAILURE(
        LoadFile(rcp3 ? song.WriteTempRcp3("tracks36") : song.WriteTemp("tracks36")));
    RunResult result = Run(10000);
    EXPECT_TRUE(result.finished);
    // One block per port and instant: the messages of an instant arrive in track order.
    std::vector<OutputEntry> flat;
    for (const OutputEntry& entry : result.entries) {
      // Cutting at every third byte works only because no message here uses running status:
      // neighbouring tracks on a port have different channels, so each message carries its own
      // status byte. A song with two neighbours on one channel could not be split this way.
      for (size_t i = 0; i < entry.bytes.size(); i += 3) {
        flat.push_back(
            Midi(entry.tick, entry.port, {entry.bytes.begin() + i, entry.bytes.begin() + i + 3}));
      }
    }
    EXPECT_EQ(flat, expected);
  }
}

}  // namespace
}  // namespace taktor::test
