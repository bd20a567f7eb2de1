// A read-only view of the song loaded in the engine: what the song information and the exports
// show of it, copied out of the engine's song block, so that no caller reads the engine's state.
// Texts stay in the song's own bytes (Shift-JIS).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace taktor::render {

struct TrackView {
  bool present = false;     // the song has a block for this track
  uint8_t channelByte = 0;  // 0xFF = off; bit 4 = port B; low nibble = channel
  uint8_t keyByte = 0;      // bit 7 = never transposed; else a signed 7-bit shift
  int8_t stepShift = 0;
  bool muted = false;
  std::string comment;  // without its padding
  int eventCount = 0;   // events, not counting the track's end
  // The ports its messages may go to: bit 0 port A, bit 1 port B (its channel byte's, and those
  // its channel changes, command E6 with 1-16 or 17-32, name). 0 when the track is off.
  uint8_t ports = 0;
  bool loopsForEver = false;  // a loop end of count 0 after a loop start
};

struct SongView {
  bool rcp3 = false;                   // stored as RCP3.0 (else RCP)
  int trackCount = 18;                 // 18 or 36
  std::string title;                   // without its padding
  std::vector<std::string> memoLines;  // the memo's lines; trailing empty lines left out
  uint16_t timebase = 0;               // as stored (the clock takes 0 as 1)
  uint16_t tempo = 0;                  // the header's tempo
  uint8_t playBias = 0;
  uint8_t beatNumerator = 4;      // the header's time signature (RCP byte 450)
  uint8_t beatDenominator = 4;    // (RCP byte 451), a power of two
  uint8_t key = 0;                // (RCP byte 452): 0-7 sharps, 8-15 (n - 8) flats; bit 4 minor
  bool endlessLoop = false;       // a track repeats a loop for ever (a loop end of count 0)
  bool controlFileOnB = false;    // the song names a control file for port B (RCP3.0 GSD B)
  std::vector<TrackView> tracks;  // every track slot, in order
};

// True when the song sends on port B: a track that plays there (its channel byte or a channel
// change), or a control file it names for port B.
bool SendsOnPortB(const SongView& song);

// The song the engine has loaded, or nothing when none is loaded. Call it on the thread that
// loads songs, not while one is being loaded.
std::optional<SongView> LoadedSong();

}  // namespace taktor::render
