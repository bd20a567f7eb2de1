/*
 * Keeps the steps where the second and third pass begin and the number of repeats written, and
 * works out the pass being heard from them and the ticks played.
 */
#include "engine/sequencer/endless_passes.h"

#include <algorithm>

namespace taktor::engine {

void NoteEndlessPass(const TrackState& track, uint32_t step) {
  EndlessPasses& passes = g_engine.endlessPasses;
  const auto index = static_cast<int16_t>(&track - g_engine.tracks);
  int16_t counting = -1;
  // The first track to repeat claims the count; on failure `counting` holds the claimant's index,
  // so that track goes on and others return.
  if (!passes.track.compare_exchange_strong(counting, index) && counting != index) {
    return;
  }
  const uint32_t n = passes.count.load(std::memory_order_relaxed);
  if (n == 0) {
    passes.second.store(step, std::memory_order_relaxed);
  }
  if (n == 1) {
    passes.third.store(step, std::memory_order_relaxed);
  }
  passes.count.store(n + 1, std::memory_order_release);
}

uint16_t EndlessPassHeard(uint32_t playedTicks) {
  const EndlessPasses& passes = g_engine.endlessPasses;
  const uint32_t n = passes.count.load(std::memory_order_acquire);
  if (n == 0) {
    return 0;
  }
  const uint32_t second = passes.second.load(std::memory_order_relaxed);
  if (playedTicks < second) {
    return 0;
  }
  if (n == 1) {
    return 2;
  }
  // Every pass is as long as the second: the loop's steps do not change from pass to pass.
  const uint32_t length = passes.third.load(std::memory_order_relaxed) - second;
  // From second 960 and third 1920, tick 2000 gives 2 + 1040 / 960 = 3; n repeats written cap it
  // at pass n + 1.
  const uint32_t heard = length == 0 ? 2 : 2 + (playedTicks - second) / length;
  return static_cast<uint16_t>(std::min<uint32_t>({heard, n + 1, UINT16_MAX}));
}

}  // namespace taktor::engine
