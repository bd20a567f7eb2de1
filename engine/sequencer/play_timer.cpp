// The play timer and the timer period a play asks for. Runs on the application's thread.
#include "engine/sequencer/play_timer.h"

#include "engine/engine_state.h"
#include "platform/timer.h"

namespace taktor::engine {

void KillTimer() {
  const uint16_t id = g_engine.timerId.exchange(0);
  if (id != 0) {
    platform::CurrentTimer().KillEvent(id);
  }
}

void ReleaseTimerPeriod() {
  if (g_engine.timerPeriodActive != 0) {
    platform::CurrentTimer().EndPeriod(g_engine.timerPeriodActive);
    g_engine.timerPeriodActive = 0;
  }
}

}  // namespace taktor::engine
