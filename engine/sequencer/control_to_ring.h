// The control files' messages as part of the pre-roll: after the reset messages, before the
// song, each message followed by the pause a module needs to take it in.
#pragma once

#include <cstdint>

#include "engine/sequencer/reset.h"
#include "engine/song/control_file.h"

namespace taktor::engine {

// Pauses after a control file message: a module's reset takes longer than a data set.
constexpr uint16_t kControlMessageGapMs = 20;
constexpr uint16_t kControlResetGapMs = 50;

// Appends a record for each message of a port that `ports` takes, with its pause (none after
// channel messages), then evens out both rings' pre-roll lengths. True when any message was
// written. Runs right after the reset pre-roll, on the application's thread.
bool ControlMessagesToRing(const ControlMessages& messages, const ResetPorts& ports);

}  // namespace taktor::engine
