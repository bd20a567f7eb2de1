/*
 * Moves the calling thread to SCHED_FIFO, settling for a lower priority if RLIMIT_RTPRIO demands
 * it; when that fails too, the thread silently keeps its old scheduling.
 */
#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace taktor::platform {

void TryRealtimePriority(int level) {
  const int lowest = sched_get_priority_min(SCHED_FIFO);
  const int highest = sched_get_priority_max(SCHED_FIFO);
  if (lowest < 0 || highest < 0) {
    return;
  }
  sched_param param{};
  param.sched_priority = lowest + level < highest ? lowest + level : highest;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
    return;
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return;
  }
  const auto allowed = static_cast<int>(limit.rlim_cur);
  // With lowest 1, a refused 11 is retried at 5 under a limit of 5; a limit of 0 permits no retry.
  if (allowed >= lowest && allowed < param.sched_priority) {
    param.sched_priority = allowed;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  }
}

}  // namespace taktor::platform
