// What drives the units' sequencers: a real-time thread of the driver's own that runs every
// unit each millisecond, or, once a test asked for it, a 1 ms periodic event of the platform's
// current timer on the platform's current clock.
#pragma once

namespace rdsmpu {

class Sequencer;

// Starts driving (counted: one per open handle that plays) and stops with the last.
void PumpAcquire();
void PumpRelease();
void PumpUseCurrentTimer(bool on);

// The units the pump runs.
Sequencer& UnitSequencer(int unit);

}  // namespace rdsmpu
