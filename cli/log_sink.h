// Where taktor-cli's log lines go: warnings and errors to stderr, with --verbose also the
// information and debug lines (the reasons behind device and synth failures).
#pragma once

#include "cli/commands.h"

namespace taktor::cli {

// Takes every --verbose out of `args`; true when there was one.
bool TakeVerbose(Args& args);

// Installs the terminal's sink for the process's log.
void InstallLogSink(bool verbose);

}  // namespace taktor::cli
