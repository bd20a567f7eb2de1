// A ring of elements between one producer thread and one consumer thread. Neither side locks,
// and nothing is allocated after construction. The two sides meet only at two counters that only
// grow (elements ever written, elements ever freed), so their difference is the fill and every
// slot can be used: the producer publishes what it wrote with a release store, the consumer
// frees space the same way, and each reads the other's counter with an acquire load.
//
// The capacity is a power of two. Positions are given from the side's own end: the producer
// writes at offsets from the first free slot and then publishes them, the consumer reads at
// offsets from the oldest element and then drops them. A run of elements that crosses the end of
// the storage comes in two pieces.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace taktor::platform {

template <typename T>
class SpscRing {
 public:
  // `minCapacity` is rounded up to a power of two (at least 16 elements).
  explicit SpscRing(size_t minCapacity)
      : capacity_(RoundUp(minCapacity)), mask_(capacity_ - 1), storage_(new T[capacity_]()) {}

  size_t Capacity() const { return capacity_; }

  // A run of stored elements, in at most two pieces where it wraps.
  struct Pieces {
    const T* first = nullptr;
    size_t firstLength = 0;
    const T* second = nullptr;
    size_t secondLength = 0;
  };

  // Producer side. The room the consumer has left.
  size_t Free() const {
    return capacity_ - static_cast<size_t>(head_.load(std::memory_order_relaxed) -
                                           tail_.load(std::memory_order_acquire));
  }
  // Copies `n` elements into the free space at `offset` from its start (offset + n <= Free()).
  void Write(size_t offset, const T* items, size_t n) {
    const size_t at = Index(head_.load(std::memory_order_relaxed) + offset);
    const size_t firstPart = std::min(n, capacity_ - at);
    std::copy_n(items, firstPart, storage_.get() + at);
    std::copy_n(items + firstPart, n - firstPart, storage_.get());
  }
  // Hands the first `n` written elements of the free space to the consumer.
  void Publish(size_t n) {
    head_.store(head_.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }
  // Write and Publish of as many of `n` elements as there is room for; returns their number.
  size_t PushSome(const T* items, size_t n) {
    const size_t take = std::min(n, Free());
    Write(0, items, take);
    Publish(take);
    return take;
  }

  // Consumer side. The elements waiting.
  size_t Size() const {
    return static_cast<size_t>(head_.load(std::memory_order_acquire) -
                               tail_.load(std::memory_order_relaxed));
  }
  // The element at `offset` from the oldest (offset < Size()).
  const T& At(size_t offset) const {
    return storage_[Index(tail_.load(std::memory_order_relaxed) + offset)];
  }
  // Copies `n` elements from `offset` on (offset + n <= Size()).
  void Read(size_t offset, T* items, size_t n) const {
    const Pieces p = View(offset, n);
    std::copy_n(p.first, p.firstLength, items);
    std::copy_n(p.second, p.secondLength, items + p.firstLength);
  }
  // The `n` elements from `offset` on, where they lie (offset + n <= Size()); valid until they
  // are dropped.
  Pieces View(size_t offset, size_t n) const {
    const size_t at = Index(tail_.load(std::memory_order_relaxed) + offset);
    Pieces p;
    p.first = storage_.get() + at;
    p.firstLength = std::min(n, capacity_ - at);
    p.second = storage_.get();
    p.secondLength = n - p.firstLength;
    return p;
  }
  // Frees the `n` oldest elements (n <= Size()).
  void Drop(size_t n) {
    tail_.store(tail_.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }
  // Frees everything published so far.
  void Clear() { tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release); }

  // Either side: the elements waiting, as the two counters stand.
  size_t Used() const {
    return static_cast<size_t>(head_.load(std::memory_order_acquire) -
                               tail_.load(std::memory_order_acquire));
  }

 private:
  static size_t RoundUp(size_t n) {
    size_t p = 16;
    while (p < n) {
      p <<= 1;
    }
    return p;
  }
  size_t Index(uint64_t count) const { return static_cast<size_t>(count) & mask_; }

  size_t capacity_;
  size_t mask_;
  std::unique_ptr<T[]> storage_;
  alignas(64) std::atomic<uint64_t> head_{0};  // elements ever published; the producer's
  alignas(64) std::atomic<uint64_t> tail_{0};  // elements ever freed; the consumer's
};

}  // namespace taktor::platform
