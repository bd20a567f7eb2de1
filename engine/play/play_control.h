// Play, pause and stop once the exports' argument checks have passed.
#pragma once

#include <cstdint>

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

}  // namespace taktor::engine
