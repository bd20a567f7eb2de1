// The MME timer service: each call turns elapsed time into ticks, delivers what is due from the
// rings, tracks sounding notes and volumes, and refills the rings by one instant.
#pragma once

#include <cstdint>

namespace taktor::engine {

// The body of TAKTORTIMERSERV.
void TimerService();

}  // namespace taktor::engine
