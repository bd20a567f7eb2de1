// Play, pause and stop once the exports' argument checks have passed.
#pragma once

#include <cstdint>

#include "engine/sequencer/silent_run.h"

namespace taktor::engine {

// Stops whatever plays (MME or S-MPU path); returns with playState stopped and the timer gone.
void StopPlayback();
// Waits (sleeping) until playState reads stopped.
void WaitUntilStopped();
int16_t StartMmePlayback();
// The play, pause and stop steps after the checks; portIds and the path are already chosen.
int16_t PlayControlPlay(bool smpuPorts, int16_t count);
int16_t PlayControlPause();
int16_t PlayControlStop(int16_t wait);
// The tick a play from the beginning starts at, found from `position` while nothing plays
// (ERR_BAD_PARAMETER while a play runs or is paused); ERR_OUT_OF_RANGE when the song ends
// before it.
int16_t PlayControlSetStart(SongPosition position);
// Moves a running or paused play to `position`: the sounding notes end, the song is
// interpreted silently up to there and the play goes on with the chase (a paused play stays
// paused until it resumes). A position beyond the song's end: ERR_OUT_OF_RANGE, and the play
// goes on from where it had come. Stopped: PlayControlSetStart.
int16_t PlayControlSeek(SongPosition position);

}  // namespace taktor::engine
