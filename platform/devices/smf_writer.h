// Builds a Standard MIDI File, format 1, in memory and writes it out.
//
// Ticks are absolute and should not decrease within a track; an earlier tick than the last one
// is taken as the last one. Messages are complete MIDI messages: channel messages are written as
// they stand (no running status), F0 exclusives as F0 <length> <the bytes after F0, F7
// included>, and every other system message (which a file cannot hold plainly) as an escape
// F7 <length> <bytes>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taktor::platform {

class SmfWriter {
 public:
  explicit SmfWriter(uint16_t division);

  // Adds an empty track; returns its index (0, 1, ...).
  int AddTrack();
  int TrackCount() const { return static_cast<int>(tracks_.size()); }
  // The last tick written to `track` (0 for an empty track).
  uint32_t LastTick(int track) const;

  void Message(int track, uint32_t tick, const uint8_t* msg, size_t n);
  void Meta(int track, uint32_t tick, uint8_t type, const uint8_t* data, size_t n);
  void Tempo(int track, uint32_t tick, uint32_t usPerQuarter);

  // The whole file; every track ends with an end-of-track meta event at its last tick.
  std::vector<uint8_t> Bytes() const;
  // Writes Bytes() to a temporary file beside `path` and renames it over `path`.
  bool WriteFile(const std::string& path) const;

 private:
  struct Track {
    std::vector<uint8_t> events;  // delta-timed events, without the end of track
    uint32_t lastTick = 0;
  };
  void Delta(Track& t, uint32_t tick);

  uint16_t division_;
  std::vector<Track> tracks_;
};

// Appends `value` as a variable-length quantity (7 bits per byte, high bit = more follows).
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value);

}  // namespace taktor::platform
