// A manual clock and a manual periodic timer in one: tests move time forward and the timer's
// events fire exactly at their deadlines, on the test's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/timer.h"

namespace taktor::platform::testing {

class ManualTime : public Clock, public TimerService {
 public:
  // Starts at `startMs` (nonzero, so that "no time stamp yet" stays distinguishable).
  explicit ManualTime(uint32_t startMs = 1000, uint16_t minPeriodMs = 1);
  ~ManualTime() override;

  // Installs this object as the current clock and timer; the destructor restores the system's.
  void Install();

  // Clock.
  uint32_t NowMs() override { return now_; }
  // Advances the clock by `ms` without firing any timer event (a sleeping thread).
  void SleepMs(uint32_t ms) override;
  // Total milliseconds slept through SleepMs.
  uint32_t SleptMs() const { return slept_; }

  // Moves time forward 1 ms at a time; every event whose deadline is reached fires (deadline =
  // start + k * interval), in order of event creation within one millisecond.
  void Advance(uint32_t ms);
  // Moves the clock to `ms` directly (no events fire); for tests that call callbacks by hand.
  void SetNow(uint32_t ms) { now_ = ms; }

  // TimerService.
  uint16_t MinPeriodMs() override { return minPeriod_; }
  bool BeginPeriod(uint16_t ms) override;
  void EndPeriod(uint16_t ms) override;
  uint16_t SetEvent(uint16_t intervalMs, TimerCallback callback, void* user) override;
  void KillEvent(uint16_t timerId) override;

  // Test controls and observations.
  void SetMinPeriod(uint16_t ms) { minPeriod_ = ms; }
  void FailNextSetEvent() { failSetEvent_ = true; }
  size_t ActiveEvents() const;
  // Periods currently begun and not ended (one entry per BeginPeriod).
  const std::vector<uint16_t>& ActivePeriods() const { return periods_; }
  uint16_t LastInterval() const { return lastInterval_; }
  // By default the events fire at their periods only; the calls asked for (WakeAt, WakeNow) are
  // kept for the tests. After FollowWakeRequests() they are made as the system timer makes them:
  // a call asked for from a callback comes at that time (the first millisecond at or after it)
  // in place of the periodic one, and WakeNow makes the next call in the next millisecond.
  void FollowWakeRequests() { follow_ = true; }
  void WakeAt(uint16_t timerId, uint64_t dueUs) override;
  void WakeNow(uint16_t timerId) override;
  uint64_t LastWakeAtUs() const { return lastWakeAtUs_; }
  // Callbacks made so far, of all events.
  uint64_t Calls() const { return calls_; }

 private:
  struct Event {
    uint16_t id;
    uint16_t interval;
    uint32_t nextDeadline;
    TimerCallback callback;
    void* user;
    bool alive;
  };
  uint32_t now_;
  uint32_t slept_ = 0;
  uint16_t minPeriod_;
  uint16_t nextId_ = 1;
  uint16_t lastInterval_ = 0;
  uint64_t lastWakeAtUs_ = 0;
  uint64_t calls_ = 0;
  uint16_t firingId_ = 0;     // the event whose callback runs, 0 = none
  uint64_t requestedUs_ = 0;  // the call it asked for meanwhile, 0 = none
  bool follow_ = false;
  bool failSetEvent_ = false;
  bool installed_ = false;
  std::vector<Event> events_;
  std::vector<uint16_t> periods_;
};

}  // namespace taktor::platform::testing
