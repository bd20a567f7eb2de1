// Per-port output rings (the timed record stream) and staging buffers (the MIDI bytes of one
// instant). One producer and one consumer per ring, no lock: the write index moves past a
// record only once all its bytes are in place.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

struct RingRoom {
  uint16_t total;
  uint16_t contiguous;
};

RingRoom RingFree(const OutputRing& ring);
bool RingEnsure(OutputRing& ring, uint16_t n);
bool RingEnsureBoth(uint16_t n);
// A 3-byte record: type, then a and b (or a u16 written as a = low byte, b = high byte).
void RingPut3(int port, uint8_t type, uint8_t a, uint8_t b);
void RingPut3Word(int port, uint8_t type, uint16_t value);
void RingPut1(int port, uint8_t type);

void BlocksBegin();
// BlocksBegin for one port only (the other port's open block keeps its bytes).
void BlockBegin(int port);
bool BlockRoom(int port, uint16_t n);
void BlockChannelMessage(int port, uint8_t status, uint8_t d1);
void BlockChannelMessage(int port, uint8_t status, uint8_t d1, uint8_t d2);
void BlockExclusive(int port, const uint8_t* bytes, uint16_t n);
bool BlockFlush(int port);
bool BlockRetry(int port);
uint8_t BlockState(int port);

}  // namespace taktor::engine
