// Time from queuing a block (what LongMsg does) to the device's session receiving its message
// on the delivery thread, p50/p99/max over many blocks. Two patterns: one block per millisecond
// (the delivery thread sleeps between blocks, so every block pays the wake-up), and bursts of
// 32 blocks back to back (the thread is mostly awake).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/midi/handles/queued_output.h"
#include "platform/midi_out.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Notes when each message arrives; the message carries its index in its data bytes.
class TimingSession : public taktor::platform::OutputSession {
 public:
  explicit TimingSession(std::vector<int64_t>* arrivals) : arrivals_(arrivals) {}
  void Send(const uint8_t* msg, size_t n) override {
    if (n != 3) return;
    const size_t index = static_cast<size_t>(msg[1]) << 7 | msg[2];
    if (index < arrivals_->size()) (*arrivals_)[index] = NowNs();
    received_.fetch_add(1, std::memory_order_release);
  }
  static inline std::atomic<size_t> received_{0};

 private:
  std::vector<int64_t>* arrivals_;
};

void Run(const char* name, size_t count, size_t burst, std::chrono::microseconds gap) {
  std::vector<int64_t> sent(count), arrived(count);
  TimingSession::received_.store(0);
  taktor::platform::QueuedOutput output(std::make_unique<TimingSession>(&arrived));
  for (size_t i = 0; i < count; ++i) {
    const uint8_t block[3] = {0x90, static_cast<uint8_t>(i >> 7 & 0x7F),
                              static_cast<uint8_t>(i & 0x7F)};
    sent[i] = NowNs();
    while (output.Queue(block, 3, 0) == taktor::platform::MIDIERR_NOTREADY) {
      std::this_thread::yield();
    }
    if ((i + 1) % burst == 0) std::this_thread::sleep_for(gap);
  }
  output.Close();
  std::vector<int64_t> latency(count);
  for (size_t i = 0; i < count; ++i) latency[i] = arrived[i] - sent[i];
  std::sort(latency.begin(), latency.end());
  std::printf("%-22s n=%zu  p50=%6.1f us  p99=%7.1f us  max=%8.1f us\n", name, count,
              latency[count / 2] / 1e3, latency[count * 99 / 100] / 1e3, latency.back() / 1e3);
}

}  // namespace

int main() {
  Run("one block per ms", 3000, 1, std::chrono::microseconds(1000));
  Run("bursts of 32 per ms", 16000, 32, std::chrono::microseconds(1000));
  return 0;
}
