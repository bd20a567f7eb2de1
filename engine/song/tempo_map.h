// The song scan's map of tempo changes, ordered by tick: 8-byte entries (the tempo event's
// four bytes, then its u32 tick) in borrowed memory of 16 KiB, at most kTempoMapCapacity of
// them plus the end entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taktor::engine {

constexpr size_t kTempoMapEntrySize = 8;
constexpr int kTempoMapCapacity = 2047;

struct TempoMapEntry {
  uint8_t event[4];  // E7, step, ratio, change per tick
  uint32_t tick;
};

class TempoMap {
 public:
  // `memory` holds (kTempoMapCapacity + 1) * 8 bytes; the map starts with the 100 % entry at
  // tick 0.
  explicit TempoMap(uint8_t* memory);

  int Count() const { return count_; }
  bool Full() const { return count_ >= kTempoMapCapacity; }
  TempoMapEntry At(int i) const;
  // The entries as stored: Count() * kTempoMapEntrySize bytes.
  const uint8_t* Entries() const { return memory_; }
  // Enters a tempo change at `tick`, searching from `*hint` (updated) for its place; a change
  // at a tick already in the map replaces that entry's event bytes. A full map takes nothing.
  void Enter(const uint8_t* event, uint32_t tick, int* hint);
  // Appends the 100 % end entry at `tick` after the last entry (it does not count).
  void AppendEnd(uint32_t tick);

 private:
  void Put(int i, const TempoMapEntry& entry);

  uint8_t* memory_;
  int count_ = 0;
};

}  // namespace taktor::engine
