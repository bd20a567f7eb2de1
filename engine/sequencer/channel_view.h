// The channels as the timer service delivered them, published for the client as one consistent
// copy (PROP_CHANNEL_SNAPSHOT). The timer thread publishes while playing, play control while no
// callback runs; any thread reads. Nothing here allocates or locks.
#pragma once

#include <cstdint>

#include "taktor/taktor_ex.h"

namespace taktor::engine {

// Forgets what went out: no program, bank or controller, no note. Play start, before the timer
// runs.
void ResetChannelView();
// Publishes the delivered state when something changed since the last publication.
void PublishChannelView();
// A consistent copy of the last publication.
void ReadChannelView(TaktorChannelSnapshot& out);

}  // namespace taktor::engine
