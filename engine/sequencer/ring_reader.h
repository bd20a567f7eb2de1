// The one reader of the output rings' record stream, shared by the timer service (real time)
// and offline rendering. It walks one port's records from a read index while the port's
// countdown says they are due and hands each record's effect to the caller's actions; the
// caller owns time (milliseconds for the pre-roll, ticks for the song) and what a record does.
//
// Nothing here allocates or locks: the timer thread calls it.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/song_clock.h"  // GlideTempoRatio

namespace taktor::engine {

// What the caller does with the records the reader meets.
class RingRecordActions {
 public:
  // The ring is dry at `read` (every record written so far was read). True when records have
  // come in meanwhile (offline rendering refills here); false stops the reading (kDry).
  virtual bool Dry(int port, uint16_t read) = 0;
  // A MIDI block record at ring offset `at`, its bytes in the ring.
  virtual void Block(int port, uint16_t at, const uint8_t* bytes, uint16_t n) = 0;
  // A tempo record: a new ratio at once (perTick 0), or a target reached perTick a tick.
  virtual void Tempo(uint8_t ratio, uint8_t perTick) = 0;
  // A measure record.
  virtual void Measure(uint16_t measure) = 0;
  // A prepared control file message of the pre-roll (its bytes kept outside the ring). Goes out
  // as a block unless the caller times it apart.
  virtual void Control(int port, const uint8_t* bytes, uint16_t n) { Block(port, 0, bytes, n); }

 protected:
  ~RingRecordActions() = default;
};

enum class RingReadEnd : uint8_t {
  kWaiting,     // the countdown is above 0: the next record is not yet due
  kPreRollEnd,  // the pre-roll end record was read (pre-roll only)
  kDry,         // the ring ran dry: the song is written out, or the refill is behind (the caller
                // tells the two apart)
  kStreamEnd,   // the ring held a damaged record or one that does not belong here
};

// The reset pre-roll: pause records add their milliseconds to `countdown`, blocks and control
// file messages go to the actions, the end record stops the reading.
RingReadEnd ReadPreRollRecords(int port, const OutputRing& ring, uint16_t& read, int32_t& countdown,
                               RingRecordActions& actions);

// The song: step delay records add their ticks to `countdown`; blocks, tempo and measure
// records go to the actions.
RingReadEnd ReadSongRecords(int port, const OutputRing& ring, uint16_t& read, int32_t& countdown,
                            RingRecordActions& actions);

}  // namespace taktor::engine
