// Wakes a sleeping consumer thread without a user-space lock: an event count on a Linux futex.
// The consumer announces that it is about to sleep, checks its condition once more and sleeps;
// the producer, after publishing its data, makes the wake system call only when someone
// announced a sleep. A wake that comes between the check and the sleep is not lost: the sleep
// returns at once when the count has moved on since the announcement.
#pragma once

#include <atomic>
#include <cstdint>

namespace taktor::platform {

class WakeSignal {
 public:
  // Consumer: announces a sleep; returns the key to pass to Wait.
  uint32_t PrepareWait();
  // Consumer: the condition was met after all; withdraws the announcement.
  void CancelWait();
  // Consumer: sleeps until Notify is called after PrepareWait returned `key`, or for at most
  // `timeoutMs` when that is not 0.
  void Wait(uint32_t key, uint32_t timeoutMs = 0);
  // Producer: wakes the consumer if it announced a sleep. Lock-free; a system call only then.
  void Notify();

 private:
  std::atomic<uint32_t> epoch_{0};
  std::atomic<uint32_t> sleepers_{0};
};

}  // namespace taktor::platform
