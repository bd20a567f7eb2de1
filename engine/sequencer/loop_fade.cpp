/*
 * Lowers channel volumes towards silence over the last fadeSteps steps before loopLimit.fadeEnd.
 * The gain follows from the current step, while loopLimit.level keeps the gain last applied; an
 * update is due once the first falls below the second. Song volumes are stored unscaled, so
 * repeated updates never compound.
 */
#include "engine/sequencer/loop_fade.h"

#include "engine/engine_state.h"
#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/output_ring.h"

namespace taktor::engine {
namespace {

constexpr uint8_t kFullLevel = 127;
constexpr uint8_t kDefaultVolume = 100;  // a channel's volume before the song sets one
constexpr uint16_t kFadeRoom = 16 * 3;   // every channel's CC 7 at most, per port
constexpr uint32_t kFadeUpdates = 64;

// The gain at the current step: full until the fade begins, falling to 0 at its end.
uint8_t LevelNow() {
  const LoopLimit& l = g_engine.loopLimit;
  if (l.fadeEnd == 0 || l.step + l.fadeSteps < l.fadeEnd) {
    return kFullLevel;
  }
  if (l.step >= l.fadeEnd) {
    return 0;
  }
  // With fadeSteps 640 and fadeEnd 1000, step 680 gives 127 * 320 / 640 = 63. A fadeSteps of 0
  // never gets here: one of the two tests above has returned.
  return static_cast<uint8_t>(uint64_t{kFullLevel} * (l.fadeEnd - l.step) / l.fadeSteps);
}

uint8_t Scaled(uint8_t value, uint8_t level) {
  return static_cast<uint8_t>(value * level / kFullLevel);
}

}  // namespace

uint8_t LoopFadeVolume(int port, int channel, uint8_t value) {
  LoopLimit& l = g_engine.loopLimit;
  l.volume[port & 1][channel & 0x0F] = value & 0x7F;
  return Scaled(value & 0x7F, l.level);
}

int LoopFadeDistance(int steps) {
  const LoopLimit& l = g_engine.loopLimit;
  if (l.fadeEnd == 0 || steps <= 0 || steps == kNoMoreEvents || l.step >= l.fadeEnd) {
    return steps;
  }
  const uint32_t start = l.fadeEnd - l.fadeSteps;
  const uint32_t grid = l.fadeSteps / kFadeUpdates > 0 ? l.fadeSteps / kFadeUpdates : 1;
  // For the same fade, start is 360 and grid 10: step 100 stops next at 360, while step 995 would
  // reach 1005 and is cut to 1000, where the gain is 0.
  uint32_t next = l.step < start ? start : l.step + grid;
  if (next > l.fadeEnd) {
    next = l.fadeEnd;
  }
  const uint32_t distance = next - l.step;
  return distance > 0 && distance < static_cast<uint32_t>(steps) ? static_cast<int>(distance)
                                                                 : steps;
}

int LoopFadeLevelDue() {
  const LoopLimit& l = g_engine.loopLimit;
  if (l.fadeEnd == 0) {
    return -1;
  }
  const uint8_t level = LevelNow();
  return level < l.level ? level : -1;
}

void LoopFadeApplied(uint8_t level) {
  g_engine.loopLimit.level = level;
}

uint8_t LoopFadeScaled(int port, int channel, uint8_t level) {
  // 0xFF marks a channel without a stored volume; LoopFadeVolume keeps 7 bits, so no song value
  // can collide with it.
  const uint8_t volume = g_engine.loopLimit.volume[port & 1][channel & 0x0F];
  return Scaled(volume == 0xFF ? kDefaultVolume : volume, level);
}

void ApplyLoopFade() {
  const int level = LoopFadeLevelDue();
  // Room on both ports is checked before the gain is recorded as applied; without it the drop
  // stays due for a later call.
  if (level < 0 || !BlockRoom(0, kFadeRoom) || !BlockRoom(1, kFadeRoom)) {
    return;
  }
  LoopFadeApplied(static_cast<uint8_t>(level));
  for (int port = 0; port < 2; ++port) {
    for (int channel = 0; channel < 16; ++channel) {
      BlockChannelMessage(port, static_cast<uint8_t>(0xB0 | channel), 7,
                          LoopFadeScaled(port, channel, static_cast<uint8_t>(level)));
    }
  }
}

}  // namespace taktor::engine
