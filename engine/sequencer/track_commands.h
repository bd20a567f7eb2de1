// The track events of both play paths: one reading of notes, commands, loops and measures,
// writing through a TrackOutput.
#pragma once

#include "engine/engine_state.h"
#include "engine/sequencer/track_output.h"

namespace taktor::engine {

// Runs the due events of one track until time passes or the track ends (true), or until `out`
// lacks room (false; currentEvent is left at the waiting event and the track stays due).
bool RunTrackEvents(TrackState& track, TrackOutput& out);

}  // namespace taktor::engine
