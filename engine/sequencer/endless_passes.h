// The passes of a song's endless loop, as written and as heard: the status the player shows
// ("pass 2") of a song that never ends by itself.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// The interpreter has sent `track` back to the start of its endless loop at `step`.
void NoteEndlessPass(const TrackState& track, uint32_t step);
// The pass heard after `playedTicks` ticks: 0 before the loop first repeats (or without an
// endless loop), 2 in the second pass, and so on. Any thread; neither allocates nor locks.
uint16_t EndlessPassHeard(uint32_t playedTicks);

}  // namespace taktor::engine
