// The song scan's map of tempo changes, kept in borrowed memory.
#include "engine/song/tempo_map.h"

#include <cstring>

namespace taktor::engine {
namespace {

const TempoMapEntry kFullTempo = {{0xE7, 0, 64, 0}, 0};

}  // namespace

TempoMap::TempoMap(uint8_t* memory) : memory_(memory) {
  Put(0, kFullTempo);
  count_ = 1;
}

TempoMapEntry TempoMap::At(int i) const {
  TempoMapEntry entry;
  const uint8_t* at = memory_ + i * kTempoMapEntrySize;
  std::memcpy(entry.event, at, 4);
  std::memcpy(&entry.tick, at + 4, 4);
  return entry;
}

void TempoMap::Put(int i, const TempoMapEntry& entry) {
  uint8_t* at = memory_ + i * kTempoMapEntrySize;
  std::memcpy(at, entry.event, 4);
  std::memcpy(at + 4, &entry.tick, 4);
}

void TempoMap::Enter(const uint8_t* event, uint32_t tick, int* hint) {
  if (count_ >= kTempoMapCapacity) {
    return;
  }
  int i = *hint;
  // The search moves only forward from the hint, so ticks entered through one hint must not
  // decrease, or the order by tick breaks.
  while (i < count_ && At(i).tick < tick) {
    ++i;
  }
  *hint = i;
  // With entries at ticks 0, 96 and 192, a change at 96 overwrites the second entry's event bytes
  // and count_ stays 3.
  if (i < count_ && At(i).tick == tick) {
    std::memcpy(memory_ + i * kTempoMapEntrySize, event, 4);
    return;
  }
  // The ranges overlap, hence memmove. From 2046 entries the last moves to slot 2046 at most,
  // leaving slot 2047 for AppendEnd.
  std::memmove(memory_ + (i + 1) * kTempoMapEntrySize, memory_ + i * kTempoMapEntrySize,
               (count_ - i) * kTempoMapEntrySize);
  TempoMapEntry entry;
  std::memcpy(entry.event, event, 4);
  entry.tick = tick;
  Put(i, entry);
  ++count_;
}

void TempoMap::AppendEnd(uint32_t tick) {
  TempoMapEntry entry = kFullTempo;
  entry.tick = tick;
  // count_ stays, so At(Count()) is the end entry.
  Put(count_, entry);
}

}  // namespace taktor::engine
