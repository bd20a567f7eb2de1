// Output rings and staging buffers of both ports. Producer side (the interpreter, the reset
// pre-roll): runs on the application's thread before the timer starts and on the timer thread
// afterwards. The consumer (the timer service) owns the read index; this file only ever stores
// the write index, and always after the bytes of the record it publishes are in place.
#include "engine/sequencer/output_ring.h"

#include <cstring>

namespace taktor::engine {
namespace {

constexpr uint16_t kIndexMask = kRingDataSize - 1;

static_assert((kRingDataSize & kIndexMask) == 0, "ring size must be a power of two");

uint16_t Advance(uint16_t index, size_t n) {
  return static_cast<uint16_t>((index + n) & kIndexMask);
}

uint16_t BlockLength(const StagingBuffer& block) {
  return ReadU16(block.header + 1);
}

void SetBlockLength(StagingBuffer& block, uint16_t n) {
  block.count = n;
  WriteU16(block.header + 1, n);
}

void AppendToBlock(StagingBuffer& block, const uint8_t* bytes, uint16_t n) {
  std::memcpy(block.bytes + block.count, bytes, n);
  SetBlockLength(block, static_cast<uint16_t>(block.count + n));
}

// The copy step of a complete block: the whole record in one contiguous piece, then the write
// index moves past it.
bool CopyBlockToRing(int port) {
  StagingBuffer& block = *g_engine.stagingBuffer[port];
  OutputRing& ring = *g_engine.outputRing[port];
  const uint16_t length = BlockLength(block);
  const uint16_t recordSize = static_cast<uint16_t>(kBlockHeaderSize + length);
  if (!RingEnsure(ring, recordSize)) {
    return false;
  }
  const uint16_t write = ring.write.load(std::memory_order_relaxed);
  std::memcpy(ring.data + write, block.header, kBlockHeaderSize);
  std::memcpy(ring.data + write + kBlockHeaderSize, block.bytes, length);
  ring.write.store(Advance(write, recordSize), std::memory_order_release);
  block.header[0] = BLOCK_CLOSED;
  g_engine.messageOrigin.AnnounceBlockEnd(port);
  return true;
}

}  // namespace

RingRoom RingFree(const OutputRing& ring) {
  const uint16_t read = ring.read.load(std::memory_order_acquire);
  const uint16_t write = ring.write.load(std::memory_order_relaxed);
  RingRoom room;
  room.total = static_cast<uint16_t>((read - write - 1) & kIndexMask);
  if (write < read) {
    room.contiguous = static_cast<uint16_t>(read - write - 1);
  } else {
    room.contiguous = static_cast<uint16_t>(kRingDataSize - write - (read == 0 ? 1 : 0));
  }
  return room;
}

bool RingEnsure(OutputRing& ring, uint16_t n) {
  RingRoom room = RingFree(ring);
  if (room.contiguous >= n) {
    return true;
  }
  if (room.total < n || room.contiguous == 0) {
    return false;
  }
  // The record would cross the end of the data area: a wrap record sends the consumer back
  // to index 0. With read at 0 the contiguous room always equals the total, so the wrap never
  // makes write catch up with read.
  const uint16_t write = ring.write.load(std::memory_order_relaxed);
  ring.data[write] = REC_WRAP;
  ring.write.store(0, std::memory_order_release);
  room = RingFree(ring);
  return room.contiguous >= n;
}

bool RingEnsureBoth(uint16_t n) {
  return RingEnsure(*g_engine.outputRing[0], n) && RingEnsure(*g_engine.outputRing[1], n);
}

void RingPut3(int port, uint8_t type, uint8_t a, uint8_t b) {
  OutputRing& ring = *g_engine.outputRing[port];
  const uint16_t write = ring.write.load(std::memory_order_relaxed);
  ring.data[write] = type;
  ring.data[write + 1] = a;
  ring.data[write + 2] = b;
  ring.write.store(Advance(write, 3), std::memory_order_release);
}

void RingPut3Word(int port, uint8_t type, uint16_t value) {
  RingPut3(port, type, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8));
}

void RingPut1(int port, uint8_t type) {
  OutputRing& ring = *g_engine.outputRing[port];
  const uint16_t write = ring.write.load(std::memory_order_relaxed);
  ring.data[write] = type;
  ring.write.store(Advance(write, 1), std::memory_order_release);
}

void BlockBegin(int port) {
  StagingBuffer& block = *g_engine.stagingBuffer[port];
  block.count = 0;
  block.runningStatus = -1;
  std::memset(block.header, 0, kBlockHeaderSize);
  block.header[0] = BLOCK_OPEN;
}

void BlocksBegin() {
  BlockBegin(0);
  BlockBegin(1);
}

bool BlockRoom(int port, uint16_t n) {
  return kBlockDataSize - g_engine.stagingBuffer[port]->count >= n;
}

void BlockChannelMessage(int port, uint8_t status, uint8_t d1) {
  g_engine.messageOrigin.Announce(port);
  StagingBuffer& block = *g_engine.stagingBuffer[port];
  if (block.runningStatus != status) {
    const uint8_t bytes[] = {status, d1};
    AppendToBlock(block, bytes, 2);
    block.runningStatus = status;
  } else {
    AppendToBlock(block, &d1, 1);
  }
}

void BlockChannelMessage(int port, uint8_t status, uint8_t d1, uint8_t d2) {
  g_engine.messageOrigin.Announce(port);
  StagingBuffer& block = *g_engine.stagingBuffer[port];
  if (block.runningStatus != status) {
    const uint8_t bytes[] = {status, d1, d2};
    AppendToBlock(block, bytes, 3);
    block.runningStatus = status;
  } else {
    const uint8_t bytes[] = {d1, d2};
    AppendToBlock(block, bytes, 2);
  }
}

void BlockExclusive(int port, const uint8_t* bytes, uint16_t n) {
  g_engine.messageOrigin.Announce(port);
  StagingBuffer& block = *g_engine.stagingBuffer[port];
  block.runningStatus = -1;
  AppendToBlock(block, bytes, n);
}

bool BlockFlush(int port) {
  StagingBuffer& block = *g_engine.stagingBuffer[port];
  if (block.header[0] == BLOCK_OPEN) {
    if (BlockLength(block) == 0) {
      block.header[0] = BLOCK_CLOSED;
      return true;
    }
    block.header[0] = BLOCK_COMPLETE;
  }
  if (block.header[0] != BLOCK_COMPLETE) {
    return true;
  }
  return CopyBlockToRing(port);
}

bool BlockRetry(int port) {
  if (g_engine.stagingBuffer[port]->header[0] != BLOCK_COMPLETE) {
    return true;
  }
  return CopyBlockToRing(port);
}

uint8_t BlockState(int port) {
  return g_engine.stagingBuffer[port]->header[0];
}

}  // namespace taktor::engine
