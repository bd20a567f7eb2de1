// The real periodic timer: every event runs on a thread of its own that sleeps until absolute
// deadlines on CLOCK_MONOTONIC, aligned to whole milliseconds (timer_schedule.h). A callback that
// overruns one or more deadlines is not called in a burst to catch up: the next call waits for
// the next deadline still in the future.
//
// A callback may ask for its next call at a time of its own (WakeAt), sooner or later than the
// period; another thread may ask for a call at once (WakeNow).
//
// The event thread's loop neither allocates nor locks: everything it reads is set up before the
// thread starts. It sleeps in a futex wait on its signal word with an absolute timeout, so a
// kill or a WakeNow wakes it at once, whatever the wait; it sleeps until just before the
// deadline and reads the clock for the last microseconds (NextWaitStep). Its timer slack is the
// least the kernel takes, so a wake-up is not put off to be merged with others. Setting up and
// tearing down events takes a mutex.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/linux/timer_schedule.h"
#include "platform/log.h"
#include "platform/thread_priority.h"
#include "platform/timer.h"

namespace taktor::platform {
namespace {

constexpr int kMaxEvents = 16;
constexpr int64_t kNsPerSecond = 1000000000;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// Sleeps until `deadline` (CLOCK_MONOTONIC) or until `word` no longer holds `seen` and a
// wake-up came. A futex wait with FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC timeout.
void WaitUntilNs(std::atomic<uint32_t>* word, uint32_t seen, int64_t deadline) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadline / kNsPerSecond);
  when.tv_nsec = static_cast<long>(deadline % kNsPerSecond);
  while (word->load(std::memory_order_acquire) == seen) {
    const long rc = syscall(SYS_futex, reinterpret_cast<uint32_t*>(word),
                            FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, seen, &when, nullptr,
                            FUTEX_BITSET_MATCH_ANY);
    if (rc != 0 && errno == ETIMEDOUT) {
      return;
    }
    // 0 (woken), EAGAIN (the word changed), EINTR (a signal): look at the word again. A spurious
    // wake-up before the deadline simply waits again.
    if (rc != 0 && errno != EAGAIN && errno != EINTR) {
      // No futex to wait on (never seen on Linux): sleep without the early wake-up.
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
      }
      return;
    }
  }
}

void WakeWaiter(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX,
          nullptr, nullptr, 0);
}

struct EventSlot {
  std::atomic<uint16_t> id{0};      // 0: the slot is free
  std::atomic<uint32_t> stop{0};    // 1: the thread ends
  std::atomic<uint32_t> signal{0};  // counts stops and WakeNow calls; the futex word it sleeps on
  // Written under the service's mutex before the thread starts, read-only while it runs.
  uint16_t intervalMs = 0;
  TimerCallback callback = nullptr;
  void* user = nullptr;
  int64_t startNs = 0;
  int64_t wakeAtNs = 0;  // an early call the callback asked for (WakeAt); the event's thread only
  bool killing = false;  // a KillEvent is joining the thread (under the mutex)
  std::thread thread;

  bool Stopped() const { return stop.load(std::memory_order_acquire) != 0; }
  void Stop() {
    stop.store(1, std::memory_order_release);
    Signal();
  }
  void Signal() {
    signal.fetch_add(1, std::memory_order_acq_rel);
    WakeWaiter(&signal);
  }
};

// The event whose callback runs on this thread; null on every other thread.
thread_local EventSlot* t_currentEvent = nullptr;

class ThreadTimer final : public TimerService {
 public:
  ~ThreadTimer() override {
    for (EventSlot& slot : slots_) {
      slot.Stop();
    }
    for (EventSlot& slot : slots_) {
      if (slot.thread.joinable()) {
        slot.thread.join();
      }
    }
  }

  uint16_t MinPeriodMs() override { return 1; }

  // Linux timers need no resolution request; the count only pairs begins with ends.
  bool BeginPeriod(uint16_t ms) override {
    if (ms == 0) {
      return false;
    }
    periods_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  void EndPeriod(uint16_t ms) override {
    if (ms == 0) {
      return;
    }
    int count = periods_.load(std::memory_order_relaxed);
    while (count > 0 &&
           !periods_.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
  }

  uint16_t SetEvent(uint16_t intervalMs, TimerCallback callback, void* user) override {
    if (intervalMs == 0 || callback == nullptr) {
      return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ReapFinishedLocked();
    EventSlot* slot = FreeSlotLocked();
    if (slot == nullptr) {
      return 0;
    }
    const uint16_t id = NextIdLocked();
    slot->intervalMs = intervalMs;
    slot->callback = callback;
    slot->user = user;
    // The first call comes one interval after this, or less than a millisecond later.
    slot->startNs = AlignedStartNs(NowNs());
    slot->wakeAtNs = 0;
    slot->killing = false;
    slot->stop.store(0, std::memory_order_relaxed);
    slot->id.store(id, std::memory_order_release);
    try {
      slot->thread = std::thread(&ThreadTimer::Run, slot);
    } catch (const std::exception& e) {
      Log(LogLevel::kError, "timer: no thread for a timer event: %s", e.what());
      slot->id.store(0, std::memory_order_release);
      return 0;
    }
    return id;
  }

  // On the event's own thread (inside its callback) only: anything else is ignored.
  void WakeAt(uint16_t timerId, uint64_t dueUs) override {
    EventSlot* own = t_currentEvent;
    if (own == nullptr || own->id.load(std::memory_order_relaxed) != timerId) {
      return;
    }
    own->wakeAtNs = static_cast<int64_t>(dueUs) * 1000;
  }

  // From any thread. A slot freed and taken again meanwhile gets one early call at most.
  void WakeNow(uint16_t timerId) override {
    if (timerId == 0) {
      return;
    }
    for (EventSlot& slot : slots_) {
      if (slot.id.load(std::memory_order_acquire) == timerId) {
        slot.Signal();
        return;
      }
    }
  }

  void KillEvent(uint16_t timerId) override {
    if (timerId == 0) {
      return;
    }
    EventSlot* own = t_currentEvent;
    if (own != nullptr && own->id.load(std::memory_order_acquire) == timerId) {
      // Inside the event's own callback: the thread ends after the callback returns.
      own->stop.store(1, std::memory_order_release);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    EventSlot* slot = SlotForIdLocked(timerId);
    if (slot == nullptr) {
      return;
    }
    slot->Stop();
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
    if (thread.joinable()) {
      thread.join();
    }
    lock.lock();
    FreeLocked(slot);
  }

 private:
  static void Run(EventSlot* slot) {
    t_currentEvent = slot;
    TryRealtimePriority(kTimerPriorityLevel);
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // a SCHED_FIFO thread has none anyway
    const int64_t interval = static_cast<int64_t>(slot->intervalMs) * kNsPerMs;
    const uint16_t id = slot->id.load(std::memory_order_acquire);
    int64_t k = 1;
    int64_t wake = slot->startNs + interval;
    // Taken before each call, so that a WakeNow during the call makes the next one at once.
    uint32_t seen = slot->signal.load(std::memory_order_acquire);
    while (!slot->Stopped()) {
      // A kill or a WakeNow ends the wait at once; a spurious wake-up takes the next step.
      while (slot->signal.load(std::memory_order_acquire) == seen) {
        const WaitStep step = NextWaitStep(wake, NowNs());
        if (step.kind == WaitStep::kDone) {
          break;
        }
        if (step.kind == WaitStep::kSleep) {
          WaitUntilNs(&slot->signal, seen, step.untilNs);
        }
      }
      // A kill that came after the loop's test (it also bumps the signal, so the wait above was
      // skipped) must not see one more call.
      if (slot->Stopped()) {
        break;
      }
      seen = slot->signal.load(std::memory_order_acquire);
      slot->wakeAtNs = 0;
      slot->callback(id, slot->user);
      const int64_t now = NowNs();
      // A call at a time the callback asked for leaves the periodic deadlines where they were;
      // those that passed meanwhile are not made up.
      if (slot->startNs + k * interval <= now) {
        k = NextDeadlineIndex(slot->startNs, interval, k, now);
      }
      wake = NextWakeNs(slot->startNs + k * interval, slot->wakeAtNs, now);
    }
    t_currentEvent = nullptr;
  }

  // Events stopped from inside their callbacks leave their threads behind; join them here.
  void ReapFinishedLocked() {
    for (EventSlot& slot : slots_) {
      if (slot.id.load(std::memory_order_acquire) != 0 && !slot.killing && slot.Stopped()) {
        if (slot.thread.joinable()) {
          slot.thread.join();
        }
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
      if (slot.id.load(std::memory_order_relaxed) == 0) {
        return &slot;
      }
    }
    return nullptr;
  }

  EventSlot* SlotForIdLocked(uint16_t id) {
    for (EventSlot& slot : slots_) {
      if (slot.id.load(std::memory_order_relaxed) == id) {
        return &slot;
      }
    }
    return nullptr;
  }

  uint16_t NextIdLocked() {
    for (;;) {
      const uint16_t id = nextId_++;
      if (id != 0 && SlotForIdLocked(id) == nullptr) {
        return id;
      }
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
