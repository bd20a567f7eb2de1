// Builds a Standard MIDI File, format 1, and writes it out.
//
// Ticks are absolute and should not decrease within a track; an earlier tick than the last one
// is taken as the last one. Messages are complete MIDI messages: channel messages are written
// with running status within each track (a status byte equal to the last one is left out; a
// meta event, an exclusive or an escape ends it, as readers expect), F0 exclusives as F0
// <length> <the bytes after F0, F7 included>, and every other system message (which a file
// cannot hold plainly) as an escape F7 <length> <bytes>.
//
// Memory stays small however long the file grows: each track keeps at most kSpillBytes of its
// events in memory and moves older ones to an unnamed spill file (in the spill folder, by default
// the system's temporary folder), from which WriteFile copies them in track order. A size limit
// stops the writer before the file would pass it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taktor::platform {

class SafeFile;

class SmfWriter {
 public:
  static constexpr size_t kSpillBytes = 256 * 1024;
  static constexpr uint64_t kNoLimit = ~uint64_t{0};

  explicit SmfWriter(uint16_t division);
  ~SmfWriter();
  SmfWriter(const SmfWriter&) = delete;
  SmfWriter& operator=(const SmfWriter&) = delete;

  // Adds an empty track; returns its index (0, 1, ...).
  int AddTrack();
  int TrackCount() const { return static_cast<int>(tracks_.size()); }
  // Leaves `track` out of the file (its index stays valid for the calls above).
  void Omit(int track);
  // The last tick written to `track` (0 for an empty track).
  uint32_t LastTick(int track) const;

  // Each does nothing once the writer has failed (Failed()).
  void Message(int track, uint32_t tick, const uint8_t* msg, size_t n);
  void Meta(int track, uint32_t tick, uint8_t type, const uint8_t* data, size_t n);
  void Tempo(int track, uint32_t tick, uint32_t usPerQuarter);

  // Where spilled events go; an empty folder means the system's temporary folder. Takes effect
  // for a spill file not yet created.
  void SetSpillFolder(const std::string& folder) { spillFolder_ = folder; }
  // The most bytes the whole file may hold. An event that would take it further fails the
  // writer with LimitReached().
  void SetSizeLimit(uint64_t bytes) { limit_ = bytes; }
  // The size of the file as it stands (header, chunk headers and ends of track included).
  uint64_t Size() const { return size_; }
  bool Failed() const { return !error_.empty(); }
  bool LimitReached() const { return limitReached_; }
  // Why the writer failed ("PATH: reason" for a file), or empty.
  const std::string& Error() const { return error_; }

  // The whole file; every track ends with an end-of-track meta event at its last tick.
  std::vector<uint8_t> Bytes() const;
  // Writes the file through a SafeFile (write beside, then rename; devices and FIFOs written
  // straight into). False with `*error` ("PATH: reason") set.
  bool WriteFile(const std::string& path, std::string* error = nullptr) const;

 private:
  struct Chunk {
    uint64_t offset;  // in the spill file
    uint32_t size;
  };
  struct Track {
    std::vector<uint8_t> events;  // delta-timed events not yet spilled, without the end of track
    std::vector<Chunk> spilled;   // older events, in order
    uint64_t size = 0;            // spilled and held bytes
    uint32_t lastTick = 0;
    uint8_t running = 0;  // the running status, 0 = none
    bool omitted = false;
  };
  // Starts an event: checks the limit for `bytes` more (a guess that covers the delta time),
  // writes the delta time. False when the event must not be written.
  bool Begin(Track& t, uint32_t tick, size_t bytes);
  void End(Track& t, size_t before);
  void Spill(Track& t);
  template <typename Out>
  bool Emit(Out out) const;

  uint16_t division_;
  std::vector<Track> tracks_;
  std::string spillFolder_;
  int spillFd_ = -1;
  uint64_t spillSize_ = 0;
  uint64_t size_;  // of the whole file, kept as events are added
  uint64_t limit_ = kNoLimit;
  bool limitReached_ = false;
  std::string error_;
};

// Appends `value` as a variable-length quantity (7 bits per byte, high bit = more follows).
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value);

}  // namespace taktor::platform
