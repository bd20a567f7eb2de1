#include "player/window/controls/deg_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <string>

#include "player/core/text/parse_int.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/frame_3d.h"
#include "player/window/controls/window_look.h"

namespace taktor::window {
namespace {

// What a field of each width holds: a value is reduced to its last `width` digits; from five
// positions on every 16-bit value fits.
constexpr int16_t kDigitModulus[] = {1, 10, 100, 1000, 10000};

// The text the caller reads before parsing: typing looks at 7 characters, a parse request at 9.
constexpr int kTypingTextLimit = 7;
constexpr int kParseTextLimit = 9;
// The painted text is cut after this many characters.
constexpr int kPaintedCharacters = 8;

uint16_t DecimalLength(int16_t value) {
  return static_cast<uint16_t>(std::to_string(value).size());
}

}  // namespace

DegEdit::DegEdit(uint16_t id, QWidget* parent)
    : QLineEdit(parent), id_(id), range_(RangeWord({-32767, 32767})) {
  setProperty("controlId", id);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::NoContextMenu);
  setDragEnabled(false);
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DegEdit::SetRange(uint32_t range) {
  range_ = range;
  width_ = std::max(DecimalLength(Minimum()), DecimalLength(Maximum()));
}

int16_t DegEdit::Number(int limit) const {
  const std::string text = this->text().left(limit).toStdString();
  int16_t value = 0;
  if (player::ParseInt(text.c_str(), &value) == nullptr) {
    return 0;
  }
  return value;
}

int16_t DegEdit::ParseText() const {
  return Number(kParseTextLimit);
}

int16_t DegEdit::Value() const {
  const int16_t value = ParseText();
  if (value < Minimum()) {
    return Minimum();
  }
  if (value > Maximum()) {
    return Maximum();
  }
  return value;
}

void DegEdit::SetValue(int16_t value) {
  ShowNumber(value);
}

int16_t DegEdit::SetWindowText(const char* text) {
  int16_t value = 0;
  if (text == nullptr || player::ParseInt(text, &value) == nullptr) {
    value = 0;
  }
  SetValue(value);
  return value;
}

void DegEdit::ShowNumber(int16_t value) {
  // The remainder of a truncating division keeps the sign: -3 in two places stays "-3".
  if (width_ < std::size(kDigitModulus)) {
    value = static_cast<int16_t>(value % kDigitModulus[width_]);
  }
  // No 16-bit number is longer than six characters, so neither is any field.
  char text[16];
  std::snprintf(text, sizeof text, "%*d", std::min<int>(width_, 6), value);
  QLineEdit::setText(QString::fromLatin1(text));
}

void DegEdit::TypeDigit(int digit) {
  const int16_t shifted = static_cast<int16_t>(Number(kTypingTextLimit) * 10 + digit);
  ShowNumber(shifted);
  update();
}

void DegEdit::RemoveLastDigit() {
  ShowNumber(static_cast<int16_t>(Number(kTypingTextLimit) / 10));
  update();
}

void DegEdit::Beep() {
  QApplication::beep();
  emit inputRejected();
}

intptr_t DegEdit::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case DEG_SET_RANGE:
      SetRange(RangeWord(ArgOf<ValueRange>(lParam)));
      return 0;
    case DEG_GET_RANGE:
      return static_cast<intptr_t>(range_);
    case DEG_GET_VALUE:
      return Value();
    case DEG_SET_VALUE:
      SetValue(ValueOf(lParam));
      return 0;
    case DEG_PARSE_TEXT:
      return ParseText();
    default:
      return 0;
  }
}

bool DegEdit::event(QEvent* event) {
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  return QLineEdit::event(event);
}

void DegEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      RemoveLastDigit();
      return;
    // The dialog's own keys: focus moves and the default and cancel buttons.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->ignore();
      return;
    default:
      break;
  }
  const QString typed = event->text();
  const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
  if (typed.size() == 1 && !command && typed[0] >= QLatin1Char('0') &&
      typed[0] <= QLatin1Char('9')) {
    TypeDigit(typed[0].unicode() - '0');
  } else if (!typed.isEmpty() && !(event->modifiers() & Qt::AltModifier)) {
    // Any other character, Ctrl+V and its like included (they arrive as control characters).
    Beep();
  } else {
    // Keys without a character (arrows, function keys) and Alt's mnemonics are not the field's.
    event->ignore();
  }
}

void DegEdit::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect all = rect();
  const QColor field = palette().color(QPalette::Base);
  painter.fillRect(all.adjusted(1, 1, -1, -1), field);
  painter.setPen(kBlack);
  painter.drawRect(all.adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    painter.drawRect(all.adjusted(1, 1, -2, -2));
  }
  painter.setFont(font());
  // A greyed field shows its number in grey, so that it reads as one that cannot be changed.
  painter.setPen(isEnabled() ? kBlack : kDarkGrey);
  const QFontMetrics metrics(font());
  painter.drawText(QPoint(4, 4 + metrics.ascent()), text().left(kPaintedCharacters));
  if (hasFocus()) {
    painter.fillRect(QRect(width() - 7, 5, 2, std::max(0, height() - 10)), kBlack);
  }
}

void DegEdit::focusInEvent(QFocusEvent* /*event*/) {
  update();
}

void DegEdit::focusOutEvent(QFocusEvent* /*event*/) {
  update();
}

void DegEdit::mousePressEvent(QMouseEvent* /*event*/) {
  setFocus(Qt::MouseFocusReason);
}

void DegEdit::mouseMoveEvent(QMouseEvent* /*event*/) {}

void DegEdit::mouseDoubleClickEvent(QMouseEvent* /*event*/) {}

}  // namespace taktor::window
