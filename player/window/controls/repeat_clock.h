// The clock and alarm behind a control's auto-repeat: the real one runs on Qt's timers; tests give
// a manual one and move its time by hand.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace taktor::window {

class RepeatClock {
 public:
  virtual ~RepeatClock() = default;
  virtual uint32_t NowMs() const = 0;
  // Calls `alarm` once when NowMs() reaches `dueMs` (at once when it has passed); a new call
  // replaces the pending alarm.
  virtual void Arm(uint32_t dueMs, std::function<void()> alarm) = 0;
  virtual void Disarm() = 0;
};

// Milliseconds of a monotonic clock, alarms from a single-shot Qt timer on the UI thread.
class QtRepeatClock : public RepeatClock {
 public:
  QtRepeatClock();
  uint32_t NowMs() const override;
  void Arm(uint32_t dueMs, std::function<void()> alarm) override;
  void Disarm() override;

 private:
  QElapsedTimer elapsed_;
  QTimer timer_;
  std::function<void()> alarm_;
};

}  // namespace taktor::window
