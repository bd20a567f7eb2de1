// A fixed ring of MIDI byte records between one producer thread and one consumer thread. Each
// record is its length, the clock time it was queued at (microseconds) and its bytes. Neither side
// allocates or locks: the storage is allocated once, and the two sides meet only at two indices
// (the producer publishes with a release store, the consumer frees space the same way).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace taktor::platform {

class MessageRing {
 public:
  // Space taken by a record besides its bytes.
  static constexpr size_t kRecordOverhead = 12;

  // `capacity` is rounded up to a power of two (at least 16 bytes).
  explicit MessageRing(size_t capacity);

  size_t Capacity() const { return capacity_; }
  // The longest record that can ever fit.
  size_t MaxRecord() const { return capacity_ - kRecordOverhead; }

  // Producer side. Copies the record in whole, or nothing when there is no room for it.
  bool Push(const uint8_t* bytes, uint32_t n, uint64_t stampUs);

  // Consumer side. The oldest record, in at most two pieces where it wraps around the end of
  // the storage. Valid until Pop.
  struct Record {
    uint64_t stampUs = 0;
    const uint8_t* first = nullptr;
    size_t firstLength = 0;
    const uint8_t* second = nullptr;
    size_t secondLength = 0;
  };
  bool Front(Record* record) const;
  // Frees the record Front returned.
  void Pop();

  // Either side: whether the consumer has anything to take.
  bool Empty() const;
  // Either side: the bytes the records waiting take, overhead included.
  size_t Used() const;

 private:
  void CopyIn(uint64_t at, const uint8_t* bytes, size_t n);
  void CopyOut(uint64_t at, uint8_t* bytes, size_t n) const;

  size_t capacity_;
  size_t mask_;
  std::unique_ptr<uint8_t[]> storage_;
  // Bytes ever written and ever freed; they only grow, so their difference is the fill.
  alignas(64) std::atomic<uint64_t> head_{0};  // written by the producer
  alignas(64) std::atomic<uint64_t> tail_{0};  // written by the consumer
};

}  // namespace taktor::platform
