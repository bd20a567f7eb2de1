/*
 * Stores each message as a 12-byte prefix, a 4-byte length and then an 8-byte time stamp, followed
 * by its bytes. Front only looks at the oldest record; Pop reads the length again to free it, so
 * call Pop only after Front has returned true.
 */
#include "platform/midi/message_ring.h"

#include <cstring>

namespace taktor::platform {

bool MessageRing::Push(const uint8_t* bytes, uint32_t n, uint64_t stampUs) {
  // A 3-byte message needs 15 bytes of room.
  const size_t need = kRecordOverhead + n;
  if (need > bytes_.Free()) {
    return false;
  }
  uint8_t prefix[kRecordOverhead];
  std::memcpy(prefix, &n, 4);
  std::memcpy(prefix + 4, &stampUs, 8);
  bytes_.Write(0, prefix, kRecordOverhead);
  if (n > 0) {
    bytes_.Write(kRecordOverhead, bytes, n);
  }
  // Published once, after both writes, so the consumer never meets a prefix without its bytes.
  bytes_.Publish(need);
  return true;
}

bool MessageRing::Front(Record* record) const {
  if (bytes_.Size() == 0) {
    return false;
  }
  uint8_t prefix[kRecordOverhead];
  bytes_.Read(0, prefix, kRecordOverhead);
  uint32_t n = 0;
  std::memcpy(&n, prefix, 4);
  std::memcpy(&record->stampUs, prefix + 4, 8);
  const SpscRing<uint8_t>::Pieces p = bytes_.View(kRecordOverhead, n);
  record->first = p.first;
  record->firstLength = p.firstLength;
  record->second = p.second;
  record->secondLength = p.secondLength;
  return true;
}

void MessageRing::Pop() {
  uint32_t n = 0;
  uint8_t prefix[4];
  bytes_.Read(0, prefix, 4);
  std::memcpy(&n, prefix, 4);
  bytes_.Drop(kRecordOverhead + n);
}

}  // namespace taktor::platform
