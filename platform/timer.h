// Periodic timer service: the stand-in for the old multimedia timer (timeGetDevCaps,
// timeBeginPeriod/timeEndPeriod, timeSetEvent/timeKillEvent).
#pragma once

#include <cstdint>

namespace taktor::platform {

// Called on the timer's own thread; must neither allocate nor lock.
using TimerCallback = void (*)(uint16_t timerId, void* user);

class TimerService {
 public:
  virtual ~TimerService() = default;
  // Shortest period in ms the service supports; 0 when the query fails.
  virtual uint16_t MinPeriodMs() = 0;
  // Resolution requests; true on success.
  virtual bool BeginPeriod(uint16_t ms) = 0;
  virtual void EndPeriod(uint16_t ms) = 0;
  // Starts a periodic event every `intervalMs`; returns its id, 0 on failure.
  virtual uint16_t SetEvent(uint16_t intervalMs, TimerCallback callback, void* user) = 0;
  // Stops the event. From another thread it returns once no callback of that event runs any
  // more; from inside the callback it only marks the event stopped.
  virtual void KillEvent(uint16_t timerId) = 0;
  // From inside the event's callback: the next call is wanted at `dueUs` (the clock's NowUs)
  // instead of after the period, sooner or later than that. A callback that asks for nothing is
  // called again after the period. Neither allocates nor locks. A service that keeps to its
  // period alone may ignore it.
  virtual void WakeAt(uint16_t timerId, uint64_t dueUs) {
    (void)timerId;
    (void)dueUs;
  }
  // From any thread: the event's next call comes now, whenever it was due. Neither allocates nor
  // locks. A service that keeps to its period alone may ignore it.
  virtual void WakeNow(uint16_t timerId) { (void)timerId; }
};

TimerService& CurrentTimer();
void SetTimer(TimerService* timer);  // nullptr restores the system timer
TimerService& SystemTimer();

}  // namespace taktor::platform
