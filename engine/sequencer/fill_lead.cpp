#include "engine/sequencer/fill_lead.h"

#include <atomic>

#include "engine/engine_state.h"

namespace taktor::engine {

bool FilledFarEnoughAhead() {
  const uint64_t written = g_engine.loopLimit.step;
  // Until the pre-roll has played, the timer has counted no tick of this play: the song stands
  // at its start point (a play from a measure begins there, its steps counted from the start).
  const StartPoint& from = g_engine.startPoint;
  const uint64_t played = g_engine.preRollDone != 0
                              ? g_engine.playedTicks.load(std::memory_order_relaxed)
                              : (from.set ? from.step : 0);
  if (written <= played) {
    return false;
  }
  const uint64_t usPerTick = g_engine.usPerTick.load(std::memory_order_relaxed);
  return (written - played) * usPerTick >= kFillLeadUs;
}

}  // namespace taktor::engine
