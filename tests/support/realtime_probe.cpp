/*
 * Tries the switch to SCHED_FIFO at its lowest priority in a temporary thread, joined before the
 * captured result is read.
 */
#include "tests/support/realtime_probe.h"

#include <pthread.h>
#include <sched.h>

#include <thread>

namespace taktor::test {

bool RealtimeAllowed() {
  bool allowed = false;
  std::thread probe([&] {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  });
  probe.join();
  return allowed;
}

}  // namespace taktor::test
