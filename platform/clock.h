// Monotonic millisecond clock and sleeping, behind an interface so that tests can drive time.
#pragma once

#include <cstdint>

namespace taktor::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps at 2^32 like the old multimedia clock.
  virtual uint32_t NowMs() = 0;
  // Microseconds since the same start, without wrapping; time stamps of the device layer. A
  // clock that counts whole milliseconds only gives NowMs() * 1000.
  virtual uint64_t NowUs() { return uint64_t{NowMs()} * 1000; }
  // Blocks the calling thread for at least `ms` milliseconds (a manual clock advances instead).
  virtual void SleepMs(uint32_t ms) = 0;
};

// The clock the engine and the player use: the system clock unless a test installed another.
Clock& CurrentClock();
// Installs `clock` (nullptr restores the system clock). Not for use while playback runs.
void SetClock(Clock* clock);
// The real monotonic clock.
Clock& SystemClock();

}  // namespace taktor::platform
