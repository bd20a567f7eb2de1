// Room in a staging block for the message a track is about to write. A block holds at most
// 1,024 bytes, and one instant can carry more (many zero-step events, many notes ending
// together): a message that does not fit never overruns the block. Instead the bytes already
// collected go into the ring as a block of their own and the message starts a fresh block;
// when the ring has no room for them, the track waits, like a track whose exclusive message
// does not fit, and resumes at the same event on a later call. Runs where FillStep runs.
#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/output_ring.h"

namespace taktor::engine::interpreter_detail {

bool EnsureBlockRoom(int port, uint16_t n) {
  const StagingBuffer& block = *g_engine.stagingBuffer[port];
  if (block.header[0] == BLOCK_COMPLETE) {
    return false;  // this port's bytes still wait for ring room
  }
  if (block.header[0] == BLOCK_CLOSED) {
    BlockBegin(port);
  }
  if (BlockRoom(port, n)) {
    return true;
  }
  if (block.count == 0 || !BlockFlush(port)) {
    return false;
  }
  BlockBegin(port);
  return BlockRoom(port, n);
}

bool EnsureChannelRoom(int port, uint8_t status, uint16_t dataBytes) {
  const StagingBuffer& block = *g_engine.stagingBuffer[port];
  const uint16_t statusBytes = block.runningStatus == status ? 0 : 1;
  if (block.header[0] == BLOCK_OPEN && BlockRoom(port, dataBytes + statusBytes)) {
    return true;
  }
  // A fresh block starts without running status.
  return EnsureBlockRoom(port, static_cast<uint16_t>(dataBytes + 1));
}

}  // namespace taktor::engine::interpreter_detail
