/*
 * Keeps at most one pending alarm and runs it from a single-shot timer.
 */
#include "player/window/controls/repeat_clock.h"

namespace taktor::window {

QtRepeatClock::QtRepeatClock() {
  elapsed_.start();
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // Emptied before the call, because the alarm may arm the clock again and that new alarm must
    // survive.
    auto alarm = std::move(alarm_);
    alarm_ = nullptr;
    if (alarm) {
      alarm();
    }
  });
}

uint32_t QtRepeatClock::NowMs() const {
  return static_cast<uint32_t>(elapsed_.elapsed());
}

void QtRepeatClock::Arm(uint32_t dueMs, std::function<void()> alarm) {
  alarm_ = std::move(alarm);
  // The signed difference stays right when the 32-bit counter wraps: due 5 at time 0xFFFFFFFB
  // gives 10.
  const auto wait = static_cast<int32_t>(dueMs - NowMs());
  timer_.start(wait > 0 ? wait : 0);
}

void QtRepeatClock::Disarm() {
  timer_.stop();
  alarm_ = nullptr;
}

}  // namespace taktor::window
