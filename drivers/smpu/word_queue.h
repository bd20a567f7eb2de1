// The words a unit has taken and not yet played: a ring (platform/spsc_ring.h) with one consumer
// (the sequencer's pump) and one producer at a time (SMPUPutSeqBlock; a second producer
// meanwhile takes nothing). It holds SMPU_QUEUE_WORDS words.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/spsc_ring.h"
#include "rdsmpu.h"

namespace rdsmpu {

class WordQueue {
 public:
  static constexpr uint32_t kSize = SMPU_QUEUE_WORDS;
  static_assert((kSize & (kSize - 1)) == 0, "the ring's capacity is a power of two");

  // Producer: takes as many of `n` words as fit; returns the number taken.
  int16_t Put(const uint16_t* words, int16_t n) {
    if (n <= 0 || busy_.exchange(true, std::memory_order_acquire)) {
      return 0;
    }
    const size_t take = words_.PushSome(words, static_cast<size_t>(n));
    busy_.store(false, std::memory_order_release);
    return static_cast<int16_t>(take);
  }

  // Consumer.
  uint32_t Size() const { return static_cast<uint32_t>(words_.Size()); }
  uint16_t Peek(uint32_t i) const { return words_.At(i); }
  void Drop(uint32_t n) { words_.Drop(n); }
  void Clear() { words_.Clear(); }

 private:
  taktor::platform::SpscRing<uint16_t> words_{kSize};
  std::atomic<bool> busy_{false};
};

}  // namespace rdsmpu
