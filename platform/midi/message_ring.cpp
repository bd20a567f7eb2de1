#include "platform/midi/message_ring.h"

#include <cstring>

namespace taktor::platform {
namespace {

size_t RoundUpToPowerOfTwo(size_t n) {
  size_t p = 16;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

MessageRing::MessageRing(size_t capacity)
    : capacity_(RoundUpToPowerOfTwo(capacity)),
      mask_(capacity_ - 1),
      storage_(new uint8_t[capacity_]) {}

void MessageRing::CopyIn(uint64_t at, const uint8_t* bytes, size_t n) {
  const size_t offset = static_cast<size_t>(at) & mask_;
  const size_t firstPart = n < capacity_ - offset ? n : capacity_ - offset;
  std::memcpy(storage_.get() + offset, bytes, firstPart);
  std::memcpy(storage_.get(), bytes + firstPart, n - firstPart);
}

void MessageRing::CopyOut(uint64_t at, uint8_t* bytes, size_t n) const {
  const size_t offset = static_cast<size_t>(at) & mask_;
  const size_t firstPart = n < capacity_ - offset ? n : capacity_ - offset;
  std::memcpy(bytes, storage_.get() + offset, firstPart);
  std::memcpy(bytes + firstPart, storage_.get(), n - firstPart);
}

bool MessageRing::Push(const uint8_t* bytes, uint32_t n, uint64_t stampUs) {
  const size_t need = kRecordOverhead + n;
  const uint64_t head = head_.load(std::memory_order_relaxed);
  const uint64_t tail = tail_.load(std::memory_order_acquire);
  if (need > capacity_ - static_cast<size_t>(head - tail)) return false;
  uint8_t prefix[kRecordOverhead];
  std::memcpy(prefix, &n, 4);
  std::memcpy(prefix + 4, &stampUs, 8);
  CopyIn(head, prefix, kRecordOverhead);
  if (n > 0) CopyIn(head + kRecordOverhead, bytes, n);
  head_.store(head + need, std::memory_order_release);
  return true;
}

bool MessageRing::Front(Record* record) const {
  const uint64_t tail = tail_.load(std::memory_order_relaxed);
  const uint64_t head = head_.load(std::memory_order_acquire);
  if (head == tail) return false;
  uint8_t prefix[kRecordOverhead];
  CopyOut(tail, prefix, kRecordOverhead);
  uint32_t n = 0;
  std::memcpy(&n, prefix, 4);
  std::memcpy(&record->stampUs, prefix + 4, 8);
  const size_t offset = static_cast<size_t>(tail + kRecordOverhead) & mask_;
  record->first = storage_.get() + offset;
  record->firstLength = n < capacity_ - offset ? n : capacity_ - offset;
  record->second = storage_.get();
  record->secondLength = n - record->firstLength;
  return true;
}

void MessageRing::Pop() {
  const uint64_t tail = tail_.load(std::memory_order_relaxed);
  uint8_t prefix[4];
  CopyOut(tail, prefix, 4);
  uint32_t n = 0;
  std::memcpy(&n, prefix, 4);
  tail_.store(tail + kRecordOverhead + n, std::memory_order_release);
}

size_t MessageRing::Used() const {
  return static_cast<size_t>(head_.load(std::memory_order_acquire) -
                             tail_.load(std::memory_order_acquire));
}

bool MessageRing::Empty() const {
  return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
}

}  // namespace taktor::platform
