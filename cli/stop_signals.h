// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) end playback cleanly, and Ctrl-Z suspends it
// cleanly: the handlers only set flags, which the play loop reads; the loop stops or pauses the
// engine (releasing every note) before the program ends or stops.
#pragma once

namespace taktor::cli {

void InstallStopSignals();
// The signal that asked to stop, or 0.
int StopSignal();

// True when Ctrl-Z (SIGTSTP) asked to suspend and SuspendNow has not run since.
bool SuspendRequested();
// Stops the program as Ctrl-Z would have; returns once it is continued (fg, bg, SIGCONT).
void SuspendNow();

}  // namespace taktor::cli
