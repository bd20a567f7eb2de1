// The songs the export benchmark renders, built by code:
//
// - ArrangedSong: what a dense but ordinary Recomposer arrangement of the early nineties asks of
//   a GM module. 16 parts on the 16 channels of port A, drums on channel 10, tempo 120, timebase
//   48, a four-bar chord cycle: piano with sustain pedal, bass, strings and pad chords held for
//   a whole bar with expression swells, a lead line with pitch bends, guitar and harp arpeggios,
//   brass stabs, choir, marimba, flute with modulation, pizzicato, timpani, vibraphone; every
//   part sets program, volume, pan, reverb and chorus send first. About 55 note-ons a second.
// - MachineGunSong: the extreme case, 16 parts of piano notes of equal length played one after
//   another on every channel at a fixed distance (12 ticks at timebase 96: 256 note-ons a
//   second), a controller move every quarter.
#pragma once

#include <string>

namespace taktor::bench {

struct SongFigures {
  double seconds = 0;    // playing time
  long noteOns = 0;      // notes that sound (gate and velocity above 0)
  long controllers = 0;  // control changes, program changes included
  long pitchBends = 0;
  int channels = 0;  // channels with at least one note
};

// Writes the song to `path`; false when the file cannot be written.
bool WriteArrangedSong(double minutes, const std::string& path, SongFigures* figures);
bool WriteMachineGunSong(double minutes, int ticksBetweenNotes, const std::string& path,
                         SongFigures* figures);

}  // namespace taktor::bench
