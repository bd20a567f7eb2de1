// The words a unit has taken and not yet played: a ring with one consumer (the sequencer's
// pump) and one producer at a time (SMPUPutSeqBlock; a second producer meanwhile takes nothing).
#pragma once

#include <atomic>
#include <cstdint>

#include "rdsmpu.h"

namespace rdsmpu {

class WordQueue {
 public:
  static constexpr uint32_t kSize = SMPU_QUEUE_WORDS;

  // Producer: takes as many of `n` words as fit; returns the number taken.
  int16_t Put(const uint16_t* words, int16_t n) {
    if (n <= 0 || busy_.exchange(true, std::memory_order_acquire)) {
      return 0;
    }
    const uint32_t write = write_.load(std::memory_order_relaxed);
    const uint32_t read = read_.load(std::memory_order_acquire);
    const uint32_t room = kSize - 1 - (write - read);
    const uint32_t take = n < 0 ? 0 : (static_cast<uint32_t>(n) < room ? n : room);
    for (uint32_t i = 0; i < take; ++i) {
      words_[(write + i) % kSize] = words[i];
    }
    write_.store(write + take, std::memory_order_release);
    busy_.store(false, std::memory_order_release);
    return static_cast<int16_t>(take);
  }

  // Consumer.
  uint32_t Size() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
  }
  uint16_t Peek(uint32_t i) const {
    return words_[(read_.load(std::memory_order_relaxed) + i) % kSize];
  }
  void Drop(uint32_t n) {
    read_.store(read_.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }
  void Clear() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  uint16_t words_[kSize] = {};
  std::atomic<uint32_t> read_{0};
  std::atomic<uint32_t> write_{0};
  std::atomic<bool> busy_{false};
};

}  // namespace rdsmpu
