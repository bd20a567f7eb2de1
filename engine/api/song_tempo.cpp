// Changing the song tempo through property 0x2002. Runs on the client's thread while the timer
// service may be running; the values it shares with the timer thread are atomics.
#include <algorithm>
#include <cstdint>

#include "engine/api/properties.h"
#include "engine/engine_state.h"
#include "engine/smpu/smpu_path.h"
#include "engine/song/song_header.h"
#include "platform/timer.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {

int16_t SetSongTempo(uint16_t bpm) {
  EngineState& e = g_engine;
  const uint16_t loaded = e.loadedTempo;
  // From about 3/8 to 5/4 of the loaded tempo; the top saturates at 0xFFFF, so that an RCP3.0
  // tempo above 52,428 does not wrap to a tiny range. A tempo of 0 has no length.
  const uint32_t upper = std::min<uint32_t>(uint32_t{loaded} + loaded / 4, 0xFFFF);
  const uint32_t lower = uint32_t{loaded} - loaded / 4;
  if (bpm == 0 || bpm > upper || 2 * uint32_t{bpm} < lower) {
    return ERR_OUT_OF_RANGE;
  }
  e.songTempo.store(bpm, std::memory_order_release);
  StoreHeaderTempo(*e.songBlock, bpm);
  // On the MME path the timer service sees the new song tempo and recomputes the tick length
  // from it at its next tick, as a tempo change completed at once; nothing is sent for it. It is
  // woken to see it, as it may be asleep until the next record falls due.
  if (e.smpuActive != 0) {
    SmpuTempoChanged(bpm);
  } else {
    platform::CurrentTimer().WakeNow(e.timerId.load());
  }
  // 64 bits hold any length a tempo of at least 1 can give.
  const uint64_t rescaled = e.songLengthUs / bpm * loaded + e.songLengthUs % bpm * loaded / bpm;
  e.songLengthNowUs.store(rescaled, std::memory_order_relaxed);
  return 0;
}

}  // namespace taktor::engine
