// A fixed ring of MIDI byte records between one producer thread and one consumer thread
// (platform/spsc_ring.h). Each record is its length, the clock time it was queued at
// (microseconds) and its bytes. Neither side allocates or locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/spsc_ring.h"

namespace taktor::platform {

class MessageRing {
 public:
  // Space taken by a record besides its bytes.
  static constexpr size_t kRecordOverhead = 12;

  // `capacity` is rounded up to a power of two (at least 16 bytes).
  explicit MessageRing(size_t capacity) : bytes_(capacity) {}

  size_t Capacity() const { return bytes_.Capacity(); }
  // The longest record that can ever fit.
  size_t MaxRecord() const { return Capacity() - kRecordOverhead; }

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
  bool Empty() const { return bytes_.Used() == 0; }
  // Either side: the bytes the records waiting take, overhead included.
  size_t Used() const { return bytes_.Used(); }

 private:
  SpscRing<uint8_t> bytes_;
};

}  // namespace taktor::platform
