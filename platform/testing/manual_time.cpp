// The manual clock and timer: time moves only when the test says so, and events fire on the
// test's thread at exactly their deadlines.
#include "platform/testing/manual_time.h"

#include <algorithm>

namespace taktor::platform::testing {

ManualTime::ManualTime(uint32_t startMs, uint16_t minPeriodMs)
    : now_(startMs), minPeriod_(minPeriodMs) {}

ManualTime::~ManualTime() {
  if (installed_) {
    SetClock(nullptr);
    SetTimer(nullptr);
  }
}

void ManualTime::Install() {
  SetClock(this);
  SetTimer(this);
  installed_ = true;
}

void ManualTime::SleepMs(uint32_t ms) {
  now_ += ms;
  slept_ += ms;
}

void ManualTime::Advance(uint32_t ms) {
  // Killed events are dropped only here, between firings, so that indices stay valid while
  // callbacks set up or kill events.
  std::erase_if(events_, [](const Event& e) { return !e.alive; });
  for (uint32_t step = 0; step < ms; ++step) {
    ++now_;
    // Events created by a callback during this millisecond wait for their own deadlines, which
    // lie at least one interval ahead.
    const size_t count = events_.size();
    for (size_t i = 0; i < count; ++i) {
      Event& e = events_[i];
      if (!e.alive || static_cast<int32_t>(now_ - e.nextDeadline) < 0) {
        continue;
      }
      // A deadline passed while the clock jumped (SetNow, SleepMs) fires once now; the event
      // then goes on at its next deadline ahead, like a real timer after an overrun.
      while (static_cast<int32_t>(e.nextDeadline - now_) <= 0) {
        e.nextDeadline += e.interval;
      }
      const uint16_t id = e.id;
      const TimerCallback callback = e.callback;
      void* const user = e.user;
      firingId_ = id;
      requestedUs_ = 0;
      ++calls_;
      callback(id, user);  // may add to events_: `e` is not used after this
      firingId_ = 0;
      if (follow_ && requestedUs_ != 0 && events_[i].alive) {
        const auto due = static_cast<uint32_t>((requestedUs_ + 999) / 1000);
        events_[i].nextDeadline = static_cast<int32_t>(due - now_) > 0 ? due : now_ + 1;
      }
    }
  }
}

void ManualTime::WakeAt(uint16_t timerId, uint64_t dueUs) {
  lastWakeAtUs_ = dueUs;
  if (timerId == firingId_) {
    requestedUs_ = dueUs;
  }
}

void ManualTime::WakeNow(uint16_t timerId) {
  if (!follow_) {
    return;
  }
  for (Event& e : events_) {
    if (e.alive && e.id == timerId) {
      e.nextDeadline = now_ + 1;
    }
  }
}

bool ManualTime::BeginPeriod(uint16_t ms) {
  if (ms == 0 || ms < minPeriod_) {
    return false;
  }
  periods_.push_back(ms);
  return true;
}

void ManualTime::EndPeriod(uint16_t ms) {
  const auto it = std::find(periods_.begin(), periods_.end(), ms);
  if (it != periods_.end()) {
    periods_.erase(it);
  }
}

uint16_t ManualTime::SetEvent(uint16_t intervalMs, TimerCallback callback, void* user) {
  lastInterval_ = intervalMs;
  if (failSetEvent_) {
    failSetEvent_ = false;
    return 0;
  }
  if (intervalMs == 0 || intervalMs < minPeriod_ || callback == nullptr) {
    return 0;
  }
  uint16_t id = 0;
  do {
    id = nextId_++;
  } while (id == 0 || std::any_of(events_.begin(), events_.end(),
                                  [id](const Event& e) { return e.alive && e.id == id; }));
  events_.push_back(Event{id, intervalMs, now_ + intervalMs, callback, user, true});
  return id;
}

void ManualTime::KillEvent(uint16_t timerId) {
  for (Event& e : events_) {
    if (e.alive && e.id == timerId) {
      e.alive = false;
    }
  }
}

size_t ManualTime::ActiveEvents() const {
  return static_cast<size_t>(
      std::count_if(events_.begin(), events_.end(), [](const Event& e) { return e.alive; }));
}

}  // namespace taktor::platform::testing
