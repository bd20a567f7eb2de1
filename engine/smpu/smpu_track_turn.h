// One track's turn at an instant on the S-MPU path.
#pragma once

#include "engine/engine_state.h"

namespace taktor::engine::smpu_detail {

// Runs the due events of one track until time passes or the track ends (true), or until the
// ring lacks room for the next event (false; the track resumes at that event).
bool RunSmpuTrackTurn(TrackState& track);

}  // namespace taktor::engine::smpu_detail
