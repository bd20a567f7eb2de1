/*
 * Turns a held mouse button into a series of value steps. A press sets up the repeat state and
 * calls Poll, which sends SPIN_STEP to the control itself; HandleCommand passes that to Step,
 * which changes the value and notifies the parent. Poll then arms the clock to call it again. The
 * flag holding_ governs the cycle: release and disabling clear it and disarm the clock, and Poll
 * stops as soon as it finds it cleared.
 */
#include "player/window/controls/spin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/frame_3d.h"

namespace taktor::window {

Spin::Spin(uint16_t id, uint32_t style, QWidget* parent, RepeatClock* clock)
    : QWidget(parent), id_(id), style_(style) {
  if (clock == nullptr) {
    ownClock_ = std::make_unique<QtRepeatClock>();
    clock = ownClock_.get();
  }
  clock_ = clock;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setProperty("controlId", id);
}

Spin::~Spin() {
  // A pending alarm captures this, and a clock passed in by the owner lives on after the control.
  clock_->Disarm();
}

intptr_t Spin::HandleCommand(uint16_t code, intptr_t /*lParam*/) {
  switch (code) {
    case CMD_SPIN_ENABLE:
      setEnabled(true);
      repaint();
      return 0;
    case CMD_SPIN_DISABLE:
      setEnabled(false);
      repaint();
      return 0;
    case SPIN_STEP:
      Step();
      return 0;
    default:
      return 0;
  }
}

bool Spin::event(QEvent* event) {
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  return QWidget::event(event);
}

void Spin::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // Disabling in the middle of a hold must end it here; if the parent does so while handling a
    // step, Poll sees the cleared flag and does not arm the clock again.
    if (!isEnabled() && holding_) {
      holding_ = false;
      clock_->Disarm();
      pressedHalf_ = 0;
    }
    update();
  }
  QWidget::changeEvent(event);
}

void Spin::paintEvent(QPaintEvent* /*event*/) {
  const int w = width();
  const int h = height();
  const int mid = h / 2;
  const int cx = w / 2;
  const bool disabled = !isEnabled();
  const uint16_t pressed = disabled ? 0 : pressedHalf_;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Edge bits 0xB contain 0x1 but not 0x4, and 0xE the reverse, so the outer top and bottom are
  // black and the two edges that meet in the middle are dark grey.
  DrawFrame3D(painter, 0, 0, w, mid, 0xB, pressed == 1 ? 1 : 0);
  DrawFrame3D(painter, 0, mid, w, h, 0xE, pressed == 2 ? 1 : 0);
  // Enabled triangles are black; disabled ones grey, outline and inside alike.
  const QColor colour = disabled ? kDarkGrey : kBlack;
  painter.setPen(colour);
  painter.setBrush(colour);
  const int u = pressed == 1 ? 1 : 0;
  painter.drawPolygon(QPolygon(
      {QPoint(cx + u, u + 3), QPoint(cx + u + 4, mid + u - 6), QPoint(cx + u - 4, mid + u - 6)}));
  const int d = pressed == 2 ? 1 : 0;
  painter.drawPolygon(QPolygon({QPoint(cx + d - 4, mid + d + 4), QPoint(cx + d + 4, mid + d + 4),
                                QPoint(cx + d, h + d - 5)}));
}

void Spin::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || holding_) {
    return;
  }
  cursor_ = event->position().toPoint();
  pressedHalf_ = cursor_.y() < height() / 2 ? 1 : 2;
  repaint();
  holding_ = true;
  phase_ = 0;
  steps_ = 0;
  last_ = clock_->NowMs() - kSpinRepeatTable[0].delayMs;  // the first step comes at once
  Poll();
}

void Spin::mouseMoveEvent(QMouseEvent* event) {
  cursor_ = event->position().toPoint();
}

void Spin::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !holding_) {
    return;
  }
  holding_ = false;
  clock_->Disarm();
  pressedHalf_ = 0;
  update();
}

void Spin::Poll() {
  if (!holding_) {
    return;
  }
  const uint32_t now = clock_->NowMs();
  const SpinRepeatPhase& current = kSpinRepeatTable[phase_];
  // Compared as a signed difference, so the test holds across a wrap of the millisecond counter.
  if (static_cast<int32_t>(now - (last_ + current.delayMs)) >= 0) {
    // Counting from the actual time, not the due time, means a late alarm is not followed by a
    // burst of catch-up steps.
    last_ = now;
    SendCommand(this, SPIN_STEP, 0);
    // With punctual alarms the steps come at 0 and 800 ms, then 1000, 1200, 1400 and 1600, then
    // 1750, and so on down to one every 50 ms. The last phase has a step count of 0, so phase_
    // never runs past the table.
    if (current.steps != 0 && ++steps_ >= current.steps) {
      ++phase_;
      steps_ = 0;
    }
  }
  if (!holding_) {
    return;  // the parent's handling of the step may have ended the hold
  }
  clock_->Arm(last_ + kSpinRepeatTable[phase_].delayMs, [this] { Poll(); });
}

void Spin::Step() {
  // Outside the control the step is skipped, but Poll keeps running, so stepping resumes when the
  // pointer comes back.
  if (!rect().contains(cursor_)) {
    return;
  }
  Notify(SPIN_BEFORE_STEP);
  // Value and range are read after the notice, so what the parent sets while handling it counts
  // for this step.
  int16_t v = value_;
  const auto [minimum, maximum] = ArgOf<ValueRange>(range_);
  const bool wrap = (style_ & SPIN_STYLE_WRAP) != 0;
  // The half is taken from the current pointer position, so dragging across the middle during a
  // hold reverses the direction.
  const uint16_t half = cursor_.y() < height() / 2 ? 1 : 2;
  if (half != pressedHalf_) {
    pressedHalf_ = half;
    repaint();
  }
  if (half == 1) {
    // With a range of 0 to 9, stepping up from 9 gives 0 when wrapping; otherwise it stays 9 and
    // no SPIN_CHANGED is sent.
    if (v < maximum) {
      ++v;
    } else if (wrap) {
      v = minimum;
    }
  } else {
    if (minimum < v) {
      --v;
    } else if (wrap) {
      v = maximum;
    }
  }
  if (v != value_) {
    value_ = v;
    Notify(SPIN_CHANGED);
  }
  pressedHalf_ = half;
}

void Spin::Notify(uint16_t code) {
  SendCommand(parentWidget(), id_, CommandArg(ControlNotice{id_, code}));
}

}  // namespace taktor::window
