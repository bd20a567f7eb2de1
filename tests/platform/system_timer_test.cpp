// The real timer and clock. Callbacks are awaited with a condition variable and a generous
// timeout; the tests count calls and never measure time. A second event serves as the witness
// that time went on: once it has fired a number of times, a stopped event would have fired too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/timer.h"

namespace taktor::platform {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

struct Counter {
  TimerService* timer = &SystemTimer();
  int killAt = 0;  // the callback kills its own event at this call (0 = never)
  // Time spent inside each callback, so that a kill from outside is likely to meet a running one.
  std::chrono::milliseconds busy{0};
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
    if (self->killed.load()) self->callsAfterKill.fetch_add(1);
    self->seenId.store(id);
    const int n = self->calls.fetch_add(1) + 1;
    if (n == self->killAt) self->timer->KillEvent(id);
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->changed.notify_all();
    }
    if (self->busy.count() > 0) std::this_thread::sleep_for(self->busy);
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

TEST(SystemTimerTest, SeveralEventsRunSideBySide) {
  Counter counters[4];
  uint16_t ids[4] = {};
  for (int i = 0; i < 4; ++i) {
    ids[i] = SystemTimer().SetEvent(static_cast<uint16_t>(1 + i), &Counter::Callback, &counters[i]);
    ASSERT_NE(ids[i], 0);
    for (int j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
  for (Counter& counter : counters) EXPECT_TRUE(counter.WaitForCalls(3));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(counters[i].seenId.load(), ids[i]);
    SystemTimer().KillEvent(ids[i]);
    counters[i].killed.store(true);
  }
  LetTimePass(5);
  for (Counter& counter : counters) EXPECT_EQ(counter.callsAfterKill.load(), 0);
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
