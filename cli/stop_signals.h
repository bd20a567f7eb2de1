// Ctrl-C and SIGTERM end playback cleanly: the handlers only set a flag, which the play loop
// reads; the loop stops the engine (releasing every note) and closes it.
#pragma once

namespace taktor::cli {

void InstallStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();

}  // namespace taktor::cli
