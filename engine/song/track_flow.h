// Loops, same-measure references and track errors: the control flow inside one track, shared
// by the song scan and the interpreters.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// A static end-of-track event that failed tracks continue at (FE, then zeros: long enough for
// either event form).
extern const uint8_t kEndOfTrackEvent[6];

// Stops the track with `code` (31010 or 31011): errorCode, active = 0, its live bit cleared,
// reading continues at kEndOfTrackEvent.
void FailTrack(TrackState& track, int16_t code);
// Loop start at the track's currentEvent (already past the F9). False when the track failed.
bool StartLoop(TrackState& track, uint32_t tick);
// Loop end; `after` is the position after the F8 event, `count` its repeat count. Returns
// where to read next.
const uint8_t* EndLoop(TrackState& track, const uint8_t* after, uint16_t count);
// Resolves the same-measure event `event` to its target, following chains (at most 1000
// links); `fallback` is returned when the measure does not exist, and then sameMeasureReturn is
// cleared (nothing was borrowed, so the next measure end must not jump back). On a longer chain
// the track fails with 31010 and kEndOfTrackEvent is returned.
const uint8_t* FollowSameMeasure(const uint8_t* event, TrackState& track, const uint8_t* fallback);

}  // namespace taktor::engine
