// The pump of the units' sequencers.
#include "driver_pump.h"

#include <time.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/thread_priority.h"
#include "platform/timer.h"
#include "sequencer.h"

namespace rdsmpu {
namespace {

constexpr long kPeriodNs = 1000000;

struct Pump {
  // A process that ends (or unloads the library) while a unit plays still ends the thread.
  ~Pump() {
    if (thread.joinable()) {
      stop.store(true);
      thread.join();
    }
  }
  std::mutex mutex;  // the client's side: acquire and release
  int users = 0;
  bool useTimer = false;
  uint16_t timerId = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
};

Pump& ThePump() {
  static Pump pump;
  return pump;
}

// Both units run on every tick, whichever of them has a user.
Sequencer g_units[2];

void RunUnits() {
  const uint32_t now = taktor::platform::CurrentClock().NowMs();
  g_units[0].Run(now);
  g_units[1].Run(now);
}

void OnTimer(uint16_t /*timerId*/, void* /*user*/) {
  RunUnits();
}

void ThreadMain() {
  taktor::platform::TryRealtimePriority(taktor::platform::kTimerPriorityLevel);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  Pump& pump = ThePump();
  while (!pump.stop.load(std::memory_order_acquire)) {
    // The deadline advances from the previous deadline, not from the time of waking, so lateness
    // does not add up; after a stall the missed periods run back to back.
    next.tv_nsec += kPeriodNs;
    if (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    // A signal can interrupt the sleep; since the deadline is absolute, sleeping again does not
    // lengthen the period.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
    }
    RunUnits();
  }
}

}  // namespace

Sequencer& UnitSequencer(int unit) {
  return g_units[unit & 1];
}

void PumpAcquire() {
  Pump& pump = ThePump();
  std::lock_guard<std::mutex> lock(pump.mutex);
  if (pump.users++ > 0) {
    return;
  }
  if (pump.useTimer) {
    pump.timerId = taktor::platform::CurrentTimer().SetEvent(1, &OnTimer, nullptr);
    return;
  }
  // The previous release left stop set, and a new thread would end at once if it were not cleared
  // first.
  pump.stop.store(false);
  pump.thread = std::thread(ThreadMain);
}

void PumpRelease() {
  Pump& pump = ThePump();
  std::lock_guard<std::mutex> lock(pump.mutex);
  // A release without a matching acquire is ignored, so the count cannot go below zero.
  if (pump.users == 0 || --pump.users > 0) {
    return;
  }
  if (pump.timerId != 0) {
    taktor::platform::CurrentTimer().KillEvent(pump.timerId);
    pump.timerId = 0;
  }
  if (pump.thread.joinable()) {
    pump.stop.store(true, std::memory_order_release);
    // The join happens with the mutex held, so nothing that runs on the pump thread may call
    // PumpAcquire or PumpRelease.
    pump.thread.join();
  }
}

void PumpUseCurrentTimer(bool on) {
  Pump& pump = ThePump();
  std::lock_guard<std::mutex> lock(pump.mutex);
  // Takes effect when the next first user arrives; PumpRelease goes by what was started, not by
  // this flag.
  pump.useTimer = on;
}

}  // namespace rdsmpu
