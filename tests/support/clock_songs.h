// Songs for checking that every output times a song alike: timebases from 24 to 960 (table and
// off-table ones), tempos from 8 to 250, immediate and gradual tempo changes both ways, and a
// song tempo changed before play (the window's spin). Each song is one track of notes on port A;
// ExactNoteOnUs gives the exact time of each note-on from the song's written tempo, worked out
// here tick by tick in long double, as the reference every path must meet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/song_builder/song_builder.h"

namespace taktor::test {

struct ClockSong {
  std::string name;
  uint16_t timebase = 48;
  uint8_t tempo = 120;    // the header's tempo
  uint8_t spinTempo = 0;  // a song tempo set before play (0: none)
  std::vector<Event> events;

  // The tempo the song plays at: the spin's when set.
  uint8_t PlayedTempo() const { return spinTempo != 0 ? spinTempo : tempo; }
};

std::vector<ClockSong> ClockSongs();

// The song as written; `withPlayedTempo` stores the spin's tempo in the header instead (for the
// paths that take no tempo of their own: the same song at that tempo).
SongBuilder BuildClockSong(const ClockSong& song, bool withPlayedTempo);

// The exact microseconds of every note-on from tick 0 (the pre-roll's end), in order.
std::vector<long double> ExactNoteOnUs(const ClockSong& song);

// The note-on keys of the song, in order (to pair what a path sent with the reference).
std::vector<uint8_t> NoteOnKeys(const ClockSong& song);

void PrintTo(const ClockSong& song, std::ostream* out);

// A note-on a path sent, at its time (us, from any origin).
struct Onset {
  uint8_t key;
  long double us;
};
// The note-ons of a MIDI byte stream (running status within it), each at `us`.
void AddNoteOns(const std::vector<uint8_t>& bytes, long double us, std::vector<Onset>& out);
// What a path sent against the song's exact times: the same keys in the same order, and each
// time from the first note-on within `toleranceUs(i)` of the exact one.
void ExpectExactOnsets(const ClockSong& song, const std::vector<Onset>& sent,
                       const std::function<double(size_t)>& toleranceUs);

}  // namespace taktor::test
