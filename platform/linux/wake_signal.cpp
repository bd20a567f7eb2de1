#include "platform/wake_signal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace taktor::platform {
namespace {

// The futex word is the atomic's own storage (a 32-bit atomic is a plain aligned word here).
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

uint32_t* Word(std::atomic<uint32_t>* a) {
  return reinterpret_cast<uint32_t*>(a);
}

}  // namespace

uint32_t WakeSignal::PrepareWait() {
  // Both sides meet with a read-modify-write of sleepers_. Whichever comes second sees the
  // first: a producer that comes second sees the sleeper and wakes it; a consumer that comes
  // second synchronizes with the producer's and so sees the data it published.
  sleepers_.fetch_add(1, std::memory_order_acq_rel);
  return epoch_.load(std::memory_order_acquire);
}

void WakeSignal::CancelWait() {
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void WakeSignal::Wait(uint32_t key, uint32_t timeoutMs) {
  // Returns at once when the epoch is no longer `key`; spurious returns are harmless, the
  // consumer looks at its data again either way.
  timespec timeout{static_cast<time_t>(timeoutMs / 1000),
                   static_cast<long>(timeoutMs % 1000) * 1000000L};
  syscall(SYS_futex, Word(&epoch_), FUTEX_WAIT_PRIVATE, key, timeoutMs != 0 ? &timeout : nullptr,
          nullptr, 0);
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void WakeSignal::Notify() {
  if (sleepers_.fetch_add(0, std::memory_order_acq_rel) == 0) {
    return;
  }
  epoch_.fetch_add(1, std::memory_order_release);
  syscall(SYS_futex, Word(&epoch_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace taktor::platform
