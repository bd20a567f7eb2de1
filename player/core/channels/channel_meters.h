// The level meters of the channel panel: each channel's meter jumps to the level of a note-on
// (its velocity scaled by the channel's volume and expression) and falls back to nothing over a
// short decay. Fed the engine's channel snapshot and the milliseconds since the last one. No Qt.
#pragma once

#include <array>
#include <cstdint>

#include "taktor/taktor_ex.h"

namespace taktor::player {

// A meter falls from full to nothing in this long.
constexpr uint32_t kMeterDecayMs = 400;

class ChannelMeters {
 public:
  // Takes the snapshot `elapsedMs` after the last one: the meters decay by that time, and each
  // channel that struck notes since then rises to its level.
  void Update(const TaktorChannelSnapshot& snapshot, uint32_t elapsedMs);
  // Forgets the notes counted so far (a new play start counts from 0 again).
  void Reset();
  // 0 (silent) to 127.
  uint8_t Level(int channel) const { return levels_[channel]; }

 private:
  std::array<uint8_t, 32> levels_{};
  std::array<uint16_t, 32> noteOns_{};
  bool seen_ = false;
};

// The level of a note-on of `velocity` on a channel at `volume` and `expression` (0xFF: none sent,
// full).
uint8_t NoteLevel(uint8_t velocity, uint8_t volume, uint8_t expression);

}  // namespace taktor::player
