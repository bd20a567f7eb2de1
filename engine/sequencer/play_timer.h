// The play timer and the timer period a play asks for, shared by both play paths.
#pragma once

namespace taktor::engine {

// Kills the play timer, if one runs; returns once no callback of it is running.
void KillTimer();
// Gives back the timer period the play asked for, if any.
void ReleaseTimerPeriod();

}  // namespace taktor::engine
