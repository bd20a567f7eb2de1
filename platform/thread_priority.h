// Real-time scheduling for the threads that keep time: the timer thread and the threads that
// deliver its MIDI to the devices.
#pragma once

namespace taktor::platform {

// The timer thread's level, a little above the lowest (about JACK's default of 10; the callbacks
// take microseconds, so an audio thread waits no longer than that for one), and the delivery
// threads' just below it: a device's delivery never delays the timer's deadlines, and no
// ordinary thread delays either.
constexpr int kTimerPriorityLevel = 10;
constexpr int kDeliveryPriorityLevel = 9;

// Asks for SCHED_FIFO at `level` steps above the lowest real-time priority for the calling
// thread. A process that may not use real-time scheduling at all keeps the normal policy; one
// whose RLIMIT_RTPRIO allows only a lower priority gets that one. Never fails loudly.
void TryRealtimePriority(int level);

}  // namespace taktor::platform
