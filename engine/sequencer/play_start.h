// The start of a play, shared by TaktorPlay and offline rendering: the play options in force,
// the song prepared, and the reset pre-roll written into both rings ahead of the song.
#pragma once

#include "engine/sequencer/reset.h"

namespace taktor::engine {

struct PlayStart {
  bool preRoll = true;  // write the reset pre-roll (real-time playback always does)
  ResetPorts ports;     // the ports the pre-roll's reset messages go to
};

// The play options (OPT_* bits of property PROP_OPTION_MASK) into the flags the interpreter
// reads. Part of StartPlay; the S-MPU path, which starts on its own, calls it directly.
void ApplyPlayOptions();

// Runs on the application's thread before anything reads the rings (the timer is not running).
void StartPlay(const PlayStart& start);

}  // namespace taktor::engine
