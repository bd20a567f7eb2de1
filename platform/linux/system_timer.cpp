// The real periodic timer: every event runs on a thread of its own that sleeps until absolute
// deadlines on CLOCK_MONOTONIC. Deadline k of an event is start + k * interval; a callback that
// overruns one or more deadlines is not called in a burst to catch up, the next call waits for the
// next deadline still in the future.
//
// The event thread's loop neither allocates nor locks: everything it reads is set up before the
// thread starts, and stopping is an atomic flag. Setting up and tearing down events takes a mutex.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/timer.h"

namespace taktor::platform {
namespace {

constexpr int kMaxEvents = 16;
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNsPerSecond = 1000000000;
// A thread sleeps at most this long before it looks at its stop flag again, so that a kill of an
// event with a long interval does not wait for the whole interval.
constexpr int64_t kLongestNapNs = 10 * kNsPerMs;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void SleepUntilNs(int64_t deadline) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadline / kNsPerSecond);
  when.tv_nsec = static_cast<long>(deadline % kNsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

// Real-time scheduling keeps the deadlines when the machine is busy; without the permission for
// it the thread simply keeps the normal policy.
void TryRealtimePriority() {
  sched_param param{};
  const int lowest = sched_get_priority_min(SCHED_FIFO);
  const int highest = sched_get_priority_max(SCHED_FIFO);
  if (lowest < 0 || highest < 0) return;
  param.sched_priority = lowest + 10 < highest ? lowest + 10 : highest;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

struct EventSlot {
  std::atomic<uint16_t> id{0};  // 0: the slot is free
  std::atomic<bool> stop{false};
  // Written under the service's mutex before the thread starts, read-only while it runs.
  uint16_t intervalMs = 0;
  TimerCallback callback = nullptr;
  void* user = nullptr;
  int64_t startNs = 0;
  bool killing = false;  // a KillEvent is joining the thread (under the mutex)
  std::thread thread;
};

// The event whose callback runs on this thread; null on every other thread.
thread_local EventSlot* t_currentEvent = nullptr;

class ThreadTimer final : public TimerService {
 public:
  ~ThreadTimer() override {
    for (EventSlot& slot : slots_) slot.stop.store(true, std::memory_order_release);
    for (EventSlot& slot : slots_) {
      if (slot.thread.joinable()) slot.thread.join();
    }
  }

  uint16_t MinPeriodMs() override { return 1; }

  // Linux timers need no resolution request; the count only pairs begins with ends.
  bool BeginPeriod(uint16_t ms) override {
    if (ms == 0) return false;
    periods_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  void EndPeriod(uint16_t ms) override {
    if (ms == 0) return;
    int count = periods_.load(std::memory_order_relaxed);
    while (count > 0 &&
           !periods_.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
  }

  uint16_t SetEvent(uint16_t intervalMs, TimerCallback callback, void* user) override {
    if (intervalMs == 0 || callback == nullptr) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    ReapFinishedLocked();
    EventSlot* slot = FreeSlotLocked();
    if (slot == nullptr) return 0;
    const uint16_t id = NextIdLocked();
    slot->intervalMs = intervalMs;
    slot->callback = callback;
    slot->user = user;
    slot->startNs = NowNs();
    slot->killing = false;
    slot->stop.store(false, std::memory_order_relaxed);
    slot->id.store(id, std::memory_order_release);
    try {
      slot->thread = std::thread(&ThreadTimer::Run, this, slot);
    } catch (...) {
      slot->id.store(0, std::memory_order_release);
      return 0;
    }
    return id;
  }

  void KillEvent(uint16_t timerId) override {
    if (timerId == 0) return;
    EventSlot* own = t_currentEvent;
    if (own != nullptr && own->id.load(std::memory_order_acquire) == timerId) {
      // Inside the event's own callback: the thread ends after the callback returns.
      own->stop.store(true, std::memory_order_release);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    EventSlot* slot = SlotForIdLocked(timerId);
    if (slot == nullptr) return;
    slot->stop.store(true, std::memory_order_release);
    if (slot->killing) {
      // Another thread is joining it already; return only once it is gone.
      freed_.wait(lock, [&] { return slot->id.load(std::memory_order_acquire) != timerId; });
      return;
    }
    slot->killing = true;
    std::thread thread = std::move(slot->thread);
    // Joined without the mutex, so that a callback that sets up or kills other events meanwhile
    // cannot deadlock with us.
    lock.unlock();
    if (thread.joinable()) thread.join();
    lock.lock();
    FreeLocked(slot);
  }

 private:
  void Run(EventSlot* slot) {
    t_currentEvent = slot;
    TryRealtimePriority();
    const int64_t interval = static_cast<int64_t>(slot->intervalMs) * kNsPerMs;
    const uint16_t id = slot->id.load(std::memory_order_acquire);
    int64_t k = 1;
    while (!slot->stop.load(std::memory_order_acquire)) {
      const int64_t deadline = slot->startNs + k * interval;
      int64_t now = NowNs();
      if (now < deadline) {
        const int64_t nap = deadline - now > kLongestNapNs ? now + kLongestNapNs : deadline;
        SleepUntilNs(nap);
        continue;
      }
      slot->callback(id, slot->user);
      now = NowNs();
      ++k;
      if (slot->startNs + k * interval <= now) {
        // Overrun: go on with the first deadline still ahead.
        k = (now - slot->startNs) / interval + 1;
      }
    }
    t_currentEvent = nullptr;
  }

  // Events stopped from inside their callbacks leave their threads behind; join them here.
  void ReapFinishedLocked() {
    for (EventSlot& slot : slots_) {
      if (slot.id.load(std::memory_order_acquire) != 0 && !slot.killing &&
          slot.stop.load(std::memory_order_acquire)) {
        if (slot.thread.joinable()) slot.thread.join();
        FreeLocked(&slot);
      }
    }
  }

  void FreeLocked(EventSlot* slot) {
    slot->killing = false;
    slot->callback = nullptr;
    slot->user = nullptr;
    slot->id.store(0, std::memory_order_release);
    freed_.notify_all();
  }

  EventSlot* FreeSlotLocked() {
    for (EventSlot& slot : slots_) {
      if (slot.id.load(std::memory_order_relaxed) == 0) return &slot;
    }
    return nullptr;
  }

  EventSlot* SlotForIdLocked(uint16_t id) {
    for (EventSlot& slot : slots_) {
      if (slot.id.load(std::memory_order_relaxed) == id) return &slot;
    }
    return nullptr;
  }

  uint16_t NextIdLocked() {
    for (;;) {
      const uint16_t id = nextId_++;
      if (id != 0 && SlotForIdLocked(id) == nullptr) return id;
    }
  }

  std::mutex mutex_;
  std::condition_variable freed_;
  EventSlot slots_[kMaxEvents];
  uint16_t nextId_ = 1;
  std::atomic<int> periods_{0};
};

}  // namespace

TimerService& SystemTimer() {
  static ThreadTimer timer;
  return timer;
}

}  // namespace taktor::platform
