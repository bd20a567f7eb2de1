/*
 * Keeps one falling level per channel and lifts it when the snapshot's note count differs from the
 * one stored last time. Decay is applied first, then the new note, so a soft note cannot pull down
 * a louder one still fading.
 */
#include "player/core/channels/channel_meters.h"

#include <algorithm>

namespace taktor::player {

uint8_t NoteLevel(uint8_t velocity, uint8_t volume, uint8_t expression) {
  const uint32_t v = std::min<uint8_t>(velocity, 127);
  const uint32_t vol = volume == 0xFF ? 127 : std::min<uint8_t>(volume, 127);
  const uint32_t expr = expression == 0xFF ? 127 : std::min<uint8_t>(expression, 127);
  // Velocity 100 at volume 100 and full expression gives 100 * 100 * 127 / 16129 = 78.
  return static_cast<uint8_t>(v * vol * expr / (127 * 127));
}

void ChannelMeters::Update(const TaktorChannelSnapshot& snapshot, uint32_t elapsedMs) {
  // Rounded up, so that even 1 ms lowers a meter by 1; 16 ms takes off 6.
  const uint32_t fall =
      std::min<uint32_t>(127, (elapsedMs * 127 + kMeterDecayMs - 1) / kMeterDecayMs);
  for (int c = 0; c < 32; ++c) {
    const TaktorChannelState& s = snapshot.channels[c];
    uint8_t level = levels_[c] > fall ? static_cast<uint8_t>(levels_[c] - fall) : 0;
    // The first snapshot only sets the count: notes before it are not news.
    if (seen_ && s.noteOns != noteOns_[c]) {
      level = std::max(level, NoteLevel(s.velocity, s.volume, s.expression));
    }
    noteOns_[c] = s.noteOns;
    levels_[c] = level;
  }
  seen_ = true;
}

void ChannelMeters::Reset() {
  levels_.fill(0);
  noteOns_.fill(0);
  // The zeroed counts are a valid baseline here, so notes in the very next snapshot do register.
  seen_ = true;
}

}  // namespace taktor::player
