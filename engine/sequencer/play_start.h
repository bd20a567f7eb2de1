// The start of a play, shared by TaktorPlay and offline rendering: the play options in force,
// the song prepared, and the reset pre-roll written into both rings ahead of the song.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/sequencer/channel_chase.h"
#include "engine/sequencer/reset.h"

namespace taktor::engine {

struct PlayStart {
  bool preRoll = true;        // write the reset pre-roll (real-time playback always does)
  bool controlFiles = false;  // then the messages of the control files the song names
  ResetPorts ports;           // the ports the pre-roll's messages go to
  // The song tick the song part begins at: above 0, the song is interpreted silently up to it
  // and the pre-roll ends with the chase (g_engine.startPoint tells where the song goes on).
  uint32_t startTick = 0;
  // Real-time playback: channel mute and solo act where the timer service delivers.
  bool channelsAtDelivery = false;
};

// The play options (OPT_* bits of property PROP_OPTION_MASK) into the flags the interpreter
// reads. Part of StartPlay; the S-MPU path, which starts on its own, calls it directly.
void ApplyPlayOptions();

// After PrepareSong: from the song's start (tick 0: no chase, g_engine.startPoint cleared), or
// silently up to `tick`, with g_engine.startPoint and the measure set from there and the chase
// of what went before returned. The S-MPU path calls it directly.
std::unique_ptr<ChannelChase> GoSilentlyTo(uint32_t tick);

// Runs on the application's thread before anything reads the rings (the timer is not running).
// True when the rings begin with a pre-roll (reset messages, control file messages, a chase).
bool StartPlay(const PlayStart& start);

}  // namespace taktor::engine
