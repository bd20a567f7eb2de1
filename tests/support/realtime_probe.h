// Whether this process may run a thread with real-time (SCHED_FIFO) scheduling at all.
#pragma once

namespace taktor::test {

// Asks in a short-lived thread, so the caller's own scheduling stays as it was. The timer takes
// a lower priority than it asks for when RLIMIT_RTPRIO allows no more, so "at all" is the
// question that matters.
bool RealtimeAllowed();

}  // namespace taktor::test
