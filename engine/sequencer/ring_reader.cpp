/*
 * Walks one port's ring records from the caller's read index, passing each effect to the actions
 * until a delay lifts the countdown above 0 or the stream stops. Both entry points share one loop;
 * its template flag decides which record types are accepted, and one from the other phase ends the
 * stream. The ring's own read index is never stored here: the caller publishes it once it is done
 * with the bytes.
 */
#include "engine/sequencer/ring_reader.h"

#include "engine/sequencer/play_messages.h"

namespace taktor::engine {
namespace {

// A record ending exactly at the ring's end gives 0, so the next one is read from the start.
uint16_t Advance(uint16_t read, uint32_t n) {
  return static_cast<uint16_t>((read + n) % kRingDataSize);
}

// Hands the block at `read` to the actions straight from the ring and moves `read` past it.
// False for a damaged record whose length runs past the ring's end (a record is never split at
// the ring's end).
bool ReadBlock(int port, const OutputRing& ring, uint16_t& read, RingRecordActions& actions) {
  const uint16_t n = ReadU16(ring.data + read + 1);
  if (read + kBlockHeaderSize + n > kRingDataSize) {
    return false;
  }
  actions.Block(port, read, ring.data + read + kBlockHeaderSize, n);
  read = Advance(read, kBlockHeaderSize + n);
  return true;
}

template <bool kPreRoll>
RingReadEnd ReadRecords(int port, const OutputRing& ring, uint16_t& read, int32_t& countdown,
                        RingRecordActions& actions) {
  while (countdown <= 0) {
    // The acquire load pairs with the writer's release store, so a record's bytes are visible
    // before the index that covers them. When Dry returns true the index is not checked again: a
    // record must really be there.
    if (read == ring.write.load(std::memory_order_acquire) && !actions.Dry(port, read)) {
      return RingReadEnd::kDry;
    }
    const uint8_t* record = ring.data + read;
    switch (record[0]) {
      case REC_WRAP:
        read = 0;
        break;
      case REC_MIDI_BLOCK:
        if (!ReadBlock(port, ring, read, actions)) {
          return RingReadEnd::kStreamEnd;
        }
        break;
      case REC_PREROLL_DELAY:
        if (!kPreRoll) {
          return RingReadEnd::kStreamEnd;
        }
        // Added, not assigned, so lateness carries over: at -3, a pause of 10 leaves 7.
        countdown += ReadU16(record + 1);
        read = Advance(read, 3);
        break;
      case REC_CONTROL_MESSAGE: {
        const uint8_t* bytes = nullptr;
        uint16_t n = 0;
        // A message number that yields no bytes ends the stream with the read index still on its
        // record.
        if (!kPreRoll || !PlayMessageBytes(ReadU16(record + 1), &bytes, &n)) {
          return RingReadEnd::kStreamEnd;
        }
        actions.Control(port, bytes, n);
        read = Advance(read, 3);
        break;
      }
      case REC_PREROLL_END:
        if (!kPreRoll) {
          return RingReadEnd::kStreamEnd;
        }
        read = Advance(read, 1);
        return RingReadEnd::kPreRollEnd;
      case REC_STEP_DELAY:
        if (kPreRoll) {
          return RingReadEnd::kStreamEnd;
        }
        // A delay that leaves the countdown at 0 or below keeps the loop reading, so late steps
        // are caught up in one call.
        countdown += ReadU16(record + 1);
        read = Advance(read, 3);
        break;
      case REC_TEMPO:
        if (kPreRoll) {
          return RingReadEnd::kStreamEnd;
        }
        actions.Tempo(record[1], record[2]);
        read = Advance(read, 3);
        break;
      case REC_MEASURE:
        if (kPreRoll) {
          return RingReadEnd::kStreamEnd;
        }
        actions.Measure(ReadU16(record + 1));
        read = Advance(read, 3);
        break;
      default:
        return RingReadEnd::kStreamEnd;
    }
  }
  return RingReadEnd::kWaiting;
}

}  // namespace

RingReadEnd ReadPreRollRecords(int port, const OutputRing& ring, uint16_t& read, int32_t& countdown,
                               RingRecordActions& actions) {
  return ReadRecords<true>(port, ring, read, countdown, actions);
}

RingReadEnd ReadSongRecords(int port, const OutputRing& ring, uint16_t& read, int32_t& countdown,
                            RingRecordActions& actions) {
  return ReadRecords<false>(port, ring, read, countdown, actions);
}

}  // namespace taktor::engine
