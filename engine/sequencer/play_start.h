// The start of a play, shared by TaktorPlay and offline rendering: the play options in force,
// the song prepared, and the reset pre-roll written into both rings ahead of the song.
#pragma once

#include "engine/sequencer/reset.h"

namespace taktor::engine {

struct PlayStart {
  bool preRoll = true;        // write the reset pre-roll (real-time playback always does)
  bool controlFiles = false;  // then the messages of the control files the song names
  ResetPorts ports;           // the ports the pre-roll's messages go to
};

// The play options (OPT_* bits of property PROP_OPTION_MASK) into the flags the interpreter
// reads. Part of StartPlay; the S-MPU path, which starts on its own, calls it directly.
void ApplyPlayOptions();

// Runs on the application's thread before anything reads the rings (the timer is not running).
// True when the rings begin with a pre-roll (reset messages, control file messages or both).
bool StartPlay(const PlayStart& start);

}  // namespace taktor::engine
