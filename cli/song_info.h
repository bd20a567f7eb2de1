// What the front end shows of the song the engine has loaded, read through the engine's
// exports. Texts stay in the song's own bytes (Shift-JIS).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace taktor::cli {

struct TrackInfo {
  bool present = false;     // the song has a block for this track
  uint8_t channelByte = 0;  // 0xFF = off; bit 4 = port B; low nibble = channel
  uint8_t keyByte = 0;      // bit 7 = never transposed; else a signed 7-bit shift
  int8_t stepShift = 0;
  bool muted = false;
  std::string comment;  // without its padding
  int eventCount = 0;   // events, not counting the track's end
};

struct SongInfo {
  bool rcp3 = false;  // stored as RCP3.0 (else RCP)
  int trackCount = 18;
  std::string title;                   // without its padding
  std::vector<std::string> memoLines;  // trailing empty lines left out
  uint16_t timebase = 0;
  uint16_t tempo = 0;
  uint8_t playBias = 0;
  uint8_t beatNumerator = 4;  // the time signature as stored
  uint8_t beatDenominator = 4;
  uint8_t key = 0;
  bool endlessLoop = false;  // a track repeats a loop for ever
  // The ports the song sends on: bit 0 port A, bit 1 port B (its tracks' channels and channel
  // changes, and its control files).
  uint16_t portsUsed = 0;
  std::vector<TrackInfo> tracks;
};

struct ControlFileInfo {
  bool gsd;             // a GSD file; else a CM6 file
  char port;            // 'A' or 'B'
  std::string name;     // as the song stores it
  bool found;           // a regular file of that name is in the song's folder
  std::string refusal;  // a file of that name is there but is not read, and why
};

// The loaded song, or nothing when none is loaded.
std::optional<SongInfo> LoadedSongInfo();
// The control files it names, in header order.
std::vector<ControlFileInfo> LoadedControlFileInfo();

}  // namespace taktor::cli
