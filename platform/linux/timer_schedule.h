// Deadline arithmetic of the periodic timer, in nanoseconds of CLOCK_MONOTONIC.
//
// An event's deadlines are start + k * interval (k = 1, 2, ...), where start is a whole
// millisecond plus kAlignOffsetNs. The engine reads a truncated millisecond clock when it is
// called, so a call that lands just after a whole millisecond reads the millisecond it stands
// for; a deadline placed anywhere else would read as up to a millisecond earlier than it is.
#pragma once

#include <cstdint>

namespace taktor::platform {

constexpr int64_t kNsPerMs = 1000000;
// How far behind each whole millisecond the deadlines lie: more than the clock needs to show the
// new millisecond, far less than a wake-up that is late in earnest.
constexpr int64_t kAlignOffsetNs = 80000;

// The first whole millisecond plus the offset at or after `nowNs`.
constexpr int64_t AlignedStartNs(int64_t nowNs) {
  const int64_t ms = (nowNs - kAlignOffsetNs + kNsPerMs - 1) / kNsPerMs;
  return ms * kNsPerMs + kAlignOffsetNs;
}

// The index of the deadline to wait for after the call for deadline `k` finished at `nowNs`:
// k + 1, or after an overrun the first deadline still ahead (missed calls are not made up).
constexpr int64_t NextDeadlineIndex(int64_t startNs, int64_t intervalNs, int64_t k, int64_t nowNs) {
  if (startNs + (k + 1) * intervalNs > nowNs) {
    return k + 1;
  }
  return (nowNs - startNs) / intervalNs + 1;
}

// The shortest wait between the end of a call and a call a callback asked for: a time that has
// passed already, or lies just ahead, does not make the thread spin.
constexpr int64_t kMinEarlyWaitNs = 100000;

// When to wake next: the periodic deadline, or the time `requestedNs` a callback asked for (0:
// none) in its place, sooner or later, but no sooner than kMinEarlyWaitNs after `nowNs` unless
// the periodic deadline comes first.
constexpr int64_t NextWakeNs(int64_t deadlineNs, int64_t requestedNs, int64_t nowNs) {
  if (requestedNs <= 0) {
    return deadlineNs;
  }
  const int64_t soonest = nowNs + kMinEarlyWaitNs;
  if (requestedNs >= soonest) {
    return requestedNs;
  }
  return soonest < deadlineNs ? soonest : deadlineNs;
}

// How a wait for a deadline is spent: the thread sleeps until kSpinNs before it, and reads the
// clock for the rest, so that a wake-up a few microseconds late (the kernel's usual) does not
// make the call late. Longer would cost more of a core than it gains.
constexpr int64_t kSpinNs = 10000;

struct WaitStep {
  enum Kind { kDone, kSleep, kSpin } kind;
  int64_t untilNs;  // kSleep: the absolute time to sleep until
};

// The next step of the wait for `wakeNs` at `nowNs`.
constexpr WaitStep NextWaitStep(int64_t wakeNs, int64_t nowNs) {
  const int64_t left = wakeNs - nowNs;
  if (left <= 0) {
    return {WaitStep::kDone, 0};
  }
  if (left <= kSpinNs) {
    return {WaitStep::kSpin, 0};
  }
  return {WaitStep::kSleep, wakeNs - kSpinNs};
}

}  // namespace taktor::platform
