// Songs for the tests of starting inside a song: one written out by hand whose measures all
// last 48 steps (loops, a same-measure reference, a gradual tempo change, a note held across
// a measure, GS reset and Roland exclusives, RPN and NRPN data, a reset of all controllers, a
// bank chosen after its program, port B, an endless loop under the loop limit), and the
// playable random songs of SongDice.
#pragma once

#include <vector>

#include "tools/song_builder/song_builder.h"

namespace taktor::test {

constexpr int kChaseMeasureSteps = 48;
// With the loop limit of ChaseSongLoopPasses passes the hand-made song ends in measure 7.
constexpr int kChaseSongLoopPasses = 3;

inline SongBuilder ChaseSong() {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  // GS reset.
  song.UserExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  const auto measure = [](std::vector<Event>& events, std::initializer_list<Event> body) {
    events.insert(events.end(), body);
    events.push_back(MeasureEnd());
  };
  std::vector<Event> t0;
  measure(t0, {Cmd(0x90), Cmd(0xE2, 0, 5, 8), ControlChange(7, 90), ControlChange(101, 0),
               ControlChange(100, 0), ControlChange(6, 12), ControlChange(38, 0),
               Note(60, 24, 20, 100), Note(62, 24, 30, 100)});
  t0.push_back(LoopStart());
  measure(t0, {Cmd(0xEE, 0, 0x10, 0x50), Note(64, 24, 40, 100), Cmd(0xEA, 0, 70),
               Note(65, 24, 10, 100)});
  t0.push_back(LoopEnd(3));
  measure(t0, {Tempo(80, 0, 2), ControlChange(99, 1), ControlChange(98, 8), ControlChange(6, 64),
               Note(67, 48, 60, 100)});
  t0.push_back(SameMeasure(0));
  measure(t0, {ControlChange(10, 30), Note(69, 48, 24, 90)});
  song.Track(0).Channel(0x00).Events(t0);

  std::vector<Event> t1;
  measure(t1, {ControlChange(1, 40), ControlChange(11, 100), Note(48, 48, 24, 80)});
  measure(t1, {ControlChange(121, 0), ControlChange(1, 20), Note(50, 48, 48, 80)});
  measure(t1, {Cmd(0xDF, 0, 0x10, 0x42), Cmd(0xDD, 0, 0x40, 0x01), Cmd(0xDE, 0, 0x30, 0x02),
               Note(52, 48, 12, 80)});
  for (int m = 0; m < 4; ++m) {
    measure(t1, {ControlChange(91, static_cast<uint8_t>(10 * m)), Note(53, 24, 20, 70),
                 Tempo(static_cast<uint8_t>(60 + m), 24)});
  }
  song.Track(1).Channel(0x01).Events(t1);

  std::vector<Event> t2;
  measure(t2, {Cmd(0xEC, 0, 20), ControlChange(0, 1), Note(40, 48, 47, 90)});
  for (int m = 0; m < 5; ++m) {
    measure(t2, {Cmd(0xEE, 0, static_cast<uint8_t>(m), 0x40), Note(41, 24, 30, 90),
                 Cmd(0xEA, 0, static_cast<uint8_t>(m * 9)), Note(43, 24, 24, 90)});
  }
  song.Track(2).Channel(0x13).Events(t2);

  std::vector<Event> t3;
  t3.push_back(LoopStart());
  measure(t3, {ControlChange(7, 110), Note(36, 24, 12, 100), ControlChange(7, 80),
               Note(38, 24, 12, 100)});
  t3.push_back(LoopEnd(0));
  song.Track(3).Channel(0x09).Events(t3);
  return song;
}

}  // namespace taktor::test
