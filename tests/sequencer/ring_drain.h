// A consumer of both output rings for tests: reads records the way the timer service does
// (wrap records followed, step delays summed into a tick per port) and keeps MIDI blocks,
// tempo and measure records as a flat list of entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace taktor::test {

enum class EntryKind { kMidi, kTempo, kMeasure };

struct OutputEntry {
  uint32_t tick;
  int port;
  EntryKind kind;
  std::vector<uint8_t> bytes;  // MIDI bytes; tempo: ratio, change per tick; measure: u16

  bool operator==(const OutputEntry&) const = default;
};

inline OutputEntry Midi(uint32_t tick, int port, std::vector<uint8_t> bytes) {
  return {tick, port, EntryKind::kMidi, std::move(bytes)};
}
inline OutputEntry TempoRecord(uint32_t tick, int port, uint8_t ratio, uint8_t perTick) {
  return {tick, port, EntryKind::kTempo, {ratio, perTick}};
}
inline OutputEntry MeasureRecord(uint32_t tick, uint16_t measure) {
  return {tick,
          1,
          EntryKind::kMeasure,
          {static_cast<uint8_t>(measure & 0xFF), static_cast<uint8_t>(measure >> 8)}};
}

void PrintTo(const OutputEntry& entry, std::ostream* out);

class RingDrain {
 public:
  // Consumes at most `maxRecords` records of each ring (all of them by default).
  void Drain(size_t maxRecords = std::numeric_limits<size_t>::max());

  // Both ports' entries in tick order, port A before port B at the same tick.
  std::vector<OutputEntry> Entries() const;
  // The records of one port in ring order as their first three bytes (type and value; for a
  // MIDI block its type and length), wrap records left out: for exact record sequences.
  const std::vector<std::vector<uint8_t>>& Records(int port) const { return records_[port]; }
  uint32_t Tick(int port) const { return tick_[port]; }
  size_t MidiBytes() const { return midiBytes_; }
  // Number of records with a type byte no producer writes.
  int unknownRecords() const { return unknown_; }

 private:
  std::vector<OutputEntry> entries_[2];
  std::vector<std::vector<uint8_t>> records_[2];
  uint32_t tick_[2] = {0, 0};
  size_t midiBytes_ = 0;
  int unknown_ = 0;
};

}  // namespace taktor::test
