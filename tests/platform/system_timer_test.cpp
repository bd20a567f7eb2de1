// The real timer and clock. Callbacks are awaited with a condition variable and a generous
// timeout; the tests count calls and never measure time. A second event serves as the witness
// that time went on: once it has fired a number of times, a stopped event would have fired too.
// The deadline arithmetic is checked on its own, on given clock values.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/linux/timer_schedule.h"
#include "platform/timer.h"
#include "tests/support/realtime_probe.h"

namespace taktor::platform {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

struct Counter {
  TimerService* timer = &SystemTimer();
  int killAt = 0;  // the callback kills its own event at this call (0 = never)
  // Time spent inside each callback, so that a kill from outside is likely to meet a running one.
  std::chrono::milliseconds busy{0};
  uint64_t asksLaterUs = 0;  // each call asks for the next this long after it (0 = never)
  std::atomic<int> calls{0};
  std::atomic<uint16_t> seenId{0};
  std::atomic<bool> inCallback{false};
  std::atomic<bool> killed{false};  // set by the test once KillEvent has returned
  std::atomic<int> callsAfterKill{0};
  std::mutex mutex;
  std::condition_variable changed;

  static void Callback(uint16_t id, void* user) {
    auto* self = static_cast<Counter*>(user);
    self->inCallback.store(true);
    if (self->killed.load()) {
      self->callsAfterKill.fetch_add(1);
    }
    self->seenId.store(id);
    const int n = self->calls.fetch_add(1) + 1;
    if (n == self->killAt) {
      self->timer->KillEvent(id);
    }
    if (self->asksLaterUs != 0) {
      self->timer->WakeAt(id, SystemClock().NowUs() + self->asksLaterUs);
    }
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->changed.notify_all();
    }
    if (self->busy.count() > 0) {
      std::this_thread::sleep_for(self->busy);
    }
    self->inCallback.store(false);
  }

  bool WaitForCalls(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kPatience, [&] { return calls.load() >= n; });
  }
};

// Lets a witness event fire `ticks` times, then stops it.
void LetTimePass(int ticks) {
  Counter witness;
  const uint16_t id = SystemTimer().SetEvent(1, &Counter::Callback, &witness);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(witness.WaitForCalls(ticks));
  SystemTimer().KillEvent(id);
}

TEST(SystemTimerTest, FiresRepeatedlyUntilKilledFromAnotherThread) {
  Counter counter;
  counter.busy = std::chrono::milliseconds(2);
  const uint16_t id = SystemTimer().SetEvent(1, &Counter::Callback, &counter);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(counter.WaitForCalls(5));
  EXPECT_EQ(counter.seenId.load(), id);

  SystemTimer().KillEvent(id);
  counter.killed.store(true);
  EXPECT_FALSE(counter.inCallback.load()) << "KillEvent returned while a callback ran";
  const int callsAtKill = counter.calls.load();
  LetTimePass(10);
  EXPECT_EQ(counter.calls.load(), callsAtKill);
  EXPECT_EQ(counter.callsAfterKill.load(), 0);
  SystemTimer().KillEvent(id);  // again: no such event any more
}

TEST(SystemTimerTest, KillFromInsideItsOwnCallbackStopsIt) {
  Counter counter;
  counter.killAt = 3;
  const uint16_t id = SystemTimer().SetEvent(2, &Counter::Callback, &counter);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(counter.WaitForCalls(3));
  LetTimePass(12);
  EXPECT_EQ(counter.calls.load(), 3);
  // Killing it once more from here waits for nothing and does no harm.
  SystemTimer().KillEvent(id);
  EXPECT_EQ(counter.calls.load(), 3);
}

// A call asked for far beyond the period is the next call: the periods between make none. A
// WakeNow from another thread makes one at once, and the request of that call holds again.
TEST(SystemTimerTest, ACallAskedForLaterThanThePeriodHoldsUntilAWakeNow) {
  Counter counter;
  counter.asksLaterUs = 3600u * 1000000u;
  const uint16_t id = SystemTimer().SetEvent(1, &Counter::Callback, &counter);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(counter.WaitForCalls(1));
  LetTimePass(30);
  EXPECT_EQ(counter.calls.load(), 1);
  SystemTimer().WakeNow(id);
  EXPECT_TRUE(counter.WaitForCalls(2));
  LetTimePass(30);
  EXPECT_EQ(counter.calls.load(), 2);
  SystemTimer().KillEvent(id);
}

TEST(SystemTimerTest, SeveralEventsRunSideBySide) {
  Counter counters[4];
  uint16_t ids[4] = {};
  for (int i = 0; i < 4; ++i) {
    ids[i] = SystemTimer().SetEvent(static_cast<uint16_t>(1 + i), &Counter::Callback, &counters[i]);
    ASSERT_NE(ids[i], 0);
    for (int j = 0; j < i; ++j) {
      EXPECT_NE(ids[i], ids[j]);
    }
  }
  for (Counter& counter : counters) {
    EXPECT_TRUE(counter.WaitForCalls(3));
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(counters[i].seenId.load(), ids[i]);
    SystemTimer().KillEvent(ids[i]);
    counters[i].killed.store(true);
  }
  LetTimePass(5);
  for (Counter& counter : counters) {
    EXPECT_EQ(counter.callsAfterKill.load(), 0);
  }
}

TEST(SystemTimerTest, ServiceAnswers) {
  TimerService& timer = SystemTimer();
  EXPECT_EQ(timer.MinPeriodMs(), 1);
  EXPECT_FALSE(timer.BeginPeriod(0));
  EXPECT_TRUE(timer.BeginPeriod(1));
  EXPECT_TRUE(timer.BeginPeriod(5));
  timer.EndPeriod(5);
  timer.EndPeriod(1);
  Counter counter;
  EXPECT_EQ(timer.SetEvent(0, &Counter::Callback, &counter), 0);
  EXPECT_EQ(timer.SetEvent(5, nullptr, &counter), 0);
  timer.KillEvent(0);
  timer.KillEvent(0xFFFF);
  EXPECT_EQ(counter.calls.load(), 0);
}

TEST(SystemTimerTest, KillDoesNotWaitForALongInterval) {
  Counter counter;
  const uint16_t id = SystemTimer().SetEvent(0xFFFF, &Counter::Callback, &counter);
  ASSERT_NE(id, 0);
  // A kill that waited for the next deadline would take over a minute.
  std::mutex mutex;
  std::condition_variable done;
  bool killed = false;
  std::thread killer([&] {
    SystemTimer().KillEvent(id);
    std::lock_guard<std::mutex> lock(mutex);
    killed = true;
    done.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(done.wait_for(lock, kPatience, [&] { return killed; }));
  }
  killer.join();
  EXPECT_EQ(counter.calls.load(), 0);
}

struct PolicySeen {
  std::atomic<int> policy{-1};
  std::atomic<int> calls{0};
  std::mutex mutex;
  std::condition_variable changed;
  static void Callback(uint16_t, void* user) {
    auto* self = static_cast<PolicySeen*>(user);
    self->policy.store(sched_getscheduler(0));
    self->calls.fetch_add(1);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->changed.notify_all();
  }
};

TEST(SystemTimerTest, CallbacksRunWithRealtimePolicyWhereverItIsAllowed) {
  const bool allowed = test::RealtimeAllowed();
  PolicySeen seen;
  const uint16_t id = SystemTimer().SetEvent(1, &PolicySeen::Callback, &seen);
  ASSERT_NE(id, 0);
  {
    std::unique_lock<std::mutex> lock(seen.mutex);
    EXPECT_TRUE(seen.changed.wait_for(lock, kPatience, [&] { return seen.calls.load() > 0; }));
  }
  SystemTimer().KillEvent(id);
  // Without the permission the timer still runs, with the normal policy.
  EXPECT_EQ(seen.policy.load(), allowed ? SCHED_FIFO : SCHED_OTHER);
}

TEST(TimerScheduleTest, StartIsTheNextWholeMillisecondPlusTheOffset) {
  for (int64_t now :
       {int64_t{0}, kNsPerMs, 5 * kNsPerMs + kAlignOffsetNs, 5 * kNsPerMs + kAlignOffsetNs + 1,
        5 * kNsPerMs + kAlignOffsetNs - 1, 7 * kNsPerMs - 1, int64_t{123456789012345}}) {
    SCOPED_TRACE(now);
    const int64_t start = AlignedStartNs(now);
    EXPECT_EQ(start % kNsPerMs, kAlignOffsetNs);
    EXPECT_GE(start, now) << "the first call would come early";
    EXPECT_LT(start - now, kNsPerMs) << "the first call would come a millisecond late";
  }
}

TEST(TimerScheduleTest, TheMillisecondClockShowsEachDeadlinesMillisecondAtOnce) {
  // The millisecond clock truncates; read at a deadline or a little after it, it must show
  // start + k * interval in whole milliseconds, not the millisecond before.
  for (int64_t intervalMs : {1, 2, 7, 15}) {
    for (int64_t now : {int64_t{1}, 999999 * kNsPerMs + 999999, int64_t{987654321}}) {
      const int64_t start = AlignedStartNs(now);
      for (int64_t k : {1, 2, 3, 1000}) {
        for (int64_t late : {int64_t{0}, int64_t{50000}, kNsPerMs - kAlignOffsetNs - 1}) {
          SCOPED_TRACE(testing::Message() << intervalMs << " ms, now " << now << ", k " << k << ", "
                                          << late << " ns late");
          const int64_t read = (start + k * intervalMs * kNsPerMs + late) / kNsPerMs;
          EXPECT_EQ(read, start / kNsPerMs + k * intervalMs);
        }
      }
    }
  }
}

TEST(TimerScheduleTest, AnOverrunSkipsTheMissedDeadlines) {
  constexpr int64_t kStart = 40 * kNsPerMs + kAlignOffsetNs;
  constexpr int64_t kInterval = 2 * kNsPerMs;
  struct Case {
    int64_t k;
    int64_t finishedNs;  // when the call for deadline k returned
    int64_t next;
  };
  const Case cases[] = {
      {1, kStart + kInterval + 30000, 2},              // a short call
      {1, kStart + 2 * kInterval - 1, 2},              // just in time for the next deadline
      {1, kStart + 2 * kInterval, 3},                  // the next deadline has come: skipped
      {4, kStart + 7 * kInterval + kInterval / 2, 8},  // three deadlines missed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    const int64_t next = NextDeadlineIndex(kStart, kInterval, c.k, c.finishedNs);
    EXPECT_EQ(next, c.next);
    EXPECT_GT(kStart + next * kInterval, c.finishedNs) << "the next deadline lies ahead";
  }
}

TEST(TimerScheduleTest, ACallAskedForReplacesThePeriodicOneButNeverComesAtOnce) {
  constexpr int64_t kDeadline = 50 * kNsPerMs;
  constexpr int64_t kNow = 48 * kNsPerMs;
  struct Case {
    const char* what;
    int64_t requested;
    int64_t wake;
  };
  const Case cases[] = {
      {"nothing asked", 0, kDeadline},
      {"before the deadline", kNow + 700000, kNow + 700000},
      {"after the deadline", kDeadline + 1, kDeadline + 1},
      {"far after the deadline", kDeadline + 900 * kNsPerMs, kDeadline + 900 * kNsPerMs},
      {"already past", kNow - 5000, kNow + kMinEarlyWaitNs},
      {"just ahead", kNow + 10, kNow + kMinEarlyWaitNs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextWakeNs(kDeadline, c.requested, kNow), c.wake) << c.what;
  }
  EXPECT_EQ(NextWakeNs(kNow + 50000, kNow + 10, kNow), kNow + 50000)
      << "the deadline itself is never put off";
}

TEST(TimerScheduleTest, AWaitSleepsUntilJustBeforeTheDeadlineAndReadsTheClockForTheRest) {
  constexpr int64_t kWake = 30 * kNsPerMs;
  struct Case {
    const char* what;
    int64_t now;
    WaitStep::Kind kind;
    int64_t until;
  };
  const Case cases[] = {
      {"far ahead", kWake - 20 * kNsPerMs, WaitStep::kSleep, kWake - kSpinNs},
      {"just outside the spin", kWake - kSpinNs - 1, WaitStep::kSleep, kWake - kSpinNs},
      {"inside the spin", kWake - kSpinNs, WaitStep::kSpin, 0},
      {"a nanosecond ahead", kWake - 1, WaitStep::kSpin, 0},
      {"due", kWake, WaitStep::kDone, 0},
      {"late", kWake + 3 * kNsPerMs, WaitStep::kDone, 0},
  };
  for (const Case& c : cases) {
    const WaitStep step = NextWaitStep(kWake, c.now);
    EXPECT_EQ(step.kind, c.kind) << c.what;
    if (c.kind == WaitStep::kSleep) {
      EXPECT_EQ(step.untilNs, c.until) << c.what;
    }
  }
}

TEST(TimerScheduleTest, AWaitEndsOnTimeWhenItsSleepIsLessLateThanTheSpin) {
  // The sleep ends `late` after the time it asked for (a spurious wake-up comes `early` before
  // it first); each look at the clock takes a microsecond.
  constexpr int64_t kWake = 40 * kNsPerMs;
  struct Case {
    int64_t early;
    int64_t late;
  };
  const Case cases[] = {{0, 0},       {0, 3000},   {0, kSpinNs - 1},
                        {0, kSpinNs}, {0, 250000}, {2 * kNsPerMs, 4000}};
  for (const Case& c : cases) {
    int64_t now = 0;
    int sleeps = 0;
    int64_t spun = 0;
    for (;;) {
      const WaitStep step = NextWaitStep(kWake, now);
      if (step.kind == WaitStep::kDone) {
        break;
      }
      if (step.kind == WaitStep::kSpin) {
        now += 1000;
        spun += 1000;
        continue;
      }
      ASSERT_GT(step.untilNs, now) << "a sleep always moves on";
      now = sleeps == 0 && c.early > 0 ? step.untilNs - c.early : step.untilNs + c.late;
      ++sleeps;
      ASSERT_LE(sleeps, 2) << c.late;
    }
    EXPECT_LE(spun, kSpinNs) << c.late;
    EXPECT_EQ(sleeps, c.early > 0 ? 2 : 1) << c.late;
    if (c.late < kSpinNs) {
      EXPECT_GE(now, kWake) << c.late;
      EXPECT_LT(now - kWake, 1000) << c.late;
    } else {
      EXPECT_EQ(now, kWake - kSpinNs + c.late) << "as late as the sleep was, less the spin";
    }
  }
}

uint64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

TEST(SystemClockTest, CountsMonotonicMillisecondsModulo32Bits) {
  const uint32_t before = static_cast<uint32_t>(MonotonicMs());
  const uint32_t now = SystemClock().NowMs();
  const uint32_t after = static_cast<uint32_t>(MonotonicMs());
  EXPECT_LE(now - before, after - before);  // wrapping differences
}

}  // namespace
}  // namespace taktor::platform
