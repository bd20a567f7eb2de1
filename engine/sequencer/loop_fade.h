// The fade-out of the endless-loop limit: once the interpreter foresees the end of the last
// pass, every channel's volume (CC 7) is scaled down step by step to silence at that end.
#pragma once

#include <cstdint>

namespace taktor::engine {

// The song's own CC 7 value `value` for `port` and `channel`, as it goes out under the fade.
uint8_t LoopFadeVolume(int port, int channel, uint8_t value);
// The steps to the next instant, `steps` away as the tracks see it, or earlier where the fade's
// gain must drop: the fade moves on in about 64 even steps, whether or not events fall there.
int LoopFadeDistance(int steps);
// Called once per instant after the tracks ran, with the blocks open: when the fade's gain has
// dropped, writes the scaled volume of every channel of both ports (or waits for an instant
// whose blocks have room).
void ApplyLoopFade();
// The same for a path that writes the volumes itself: the fade's new gain when it has dropped
// (else -1); once written, LoopFadeApplied(gain), with each channel's volume LoopFadeScaled.
int LoopFadeLevelDue();
void LoopFadeApplied(uint8_t level);
uint8_t LoopFadeScaled(int port, int channel, uint8_t level);

}  // namespace taktor::engine
