// The spin control (window class 3DSPIN): two stacked 3D halves with a triangle each. A press
// steps a 16-bit value up or down within a range, repeating faster while the mouse button is
// held. Before each step it tells its parent (code SPIN_BEFORE_STEP, the parent may still rewrite
// the value) and after a step that changed the value (SPIN_CHANGED): the command is the control's
// id and lParam a ControlNotice {id, code}.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "player/window/commands/command_dispatch.h"
#include "player/window/controls/repeat_clock.h"

namespace taktor::window {

constexpr uint16_t SPIN_CHANGED = 1;
constexpr uint16_t SPIN_BEFORE_STEP = 4;
constexpr uint16_t SPIN_STEP = 0x05F4;  // one step; the control sends it to itself
constexpr uint32_t SPIN_STYLE_WRAP = 0x0001;

// The auto-repeat schedule: {steps in the phase (0 = unlimited), delay before each step, ms}.
struct SpinRepeatPhase {
  uint16_t steps;
  uint16_t delayMs;
};
inline constexpr SpinRepeatPhase kSpinRepeatTable[5] = {
    {2, 800}, {4, 200}, {3, 150}, {2, 100}, {0, 50}};

class Spin : public QWidget, public CommandTarget {
  Q_OBJECT
  Q_PROPERTY(int value READ IntValue)

 public:
  // `clock` drives the auto-repeat (a real clock when null); it must outlive the control.
  Spin(uint16_t id, uint32_t style, QWidget* parent, RepeatClock* clock = nullptr);
  ~Spin() override;

  uint16_t Id() const { return id_; }
  // The range as one 32-bit value, RangeWord(minimum, maximum); the owner writes it directly.
  void SetRange(uint32_t range) { range_ = range; }
  uint32_t Range() const { return range_; }
  void SetValue(int16_t value) { value_ = value; }
  int16_t Value() const { return value_; }
  int IntValue() const { return value_; }
  uint16_t PressedHalf() const { return pressedHalf_; }

  // CMD_SPIN_ENABLE, CMD_SPIN_DISABLE and SPIN_STEP.
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Poll();
  void Step();
  void Notify(uint16_t code);

  uint16_t id_;
  uint32_t style_;
  std::unique_ptr<RepeatClock> ownClock_;
  RepeatClock* clock_;
  uint32_t range_ = 0;
  int16_t value_ = 0;
  uint16_t pressedHalf_ = 0;
  bool holding_ = false;
  QPoint cursor_;
  size_t phase_ = 0;
  uint16_t steps_ = 0;
  uint32_t last_ = 0;
};

}  // namespace taktor::window
