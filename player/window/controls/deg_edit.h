// The numeric edit control (window class DegEdit): a small field for a whole number within a
// range, right-aligned in as many character positions as the longer of the range's ends takes.
// A typed digit shifts in from the right (the leftmost drops out when the field is full),
// Backspace and Delete take the last digit away, any other character beeps. The owner sets the
// range and the value and reads the value back clamped to the range, with the messages below
// (sent through the command dispatch; the message is the command code).
#pragma once

#include <QLineEdit>
#include <cstdint>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_dispatch.h"

namespace taktor::window {

// lParam a ValueRange (command_args.h); the answer 0.
constexpr uint16_t DEG_SET_RANGE = 0x1400;
// The answer: the range, a ValueRange.
constexpr uint16_t DEG_GET_RANGE = 0x1401;
// The answer: the number shown, clamped to the range.
constexpr uint16_t DEG_GET_VALUE = 0x1402;
// The value travels as ValueArg, a signed 16-bit number in lParam's low word.
constexpr uint16_t DEG_SET_VALUE = 0x1403;
// The answer: the number the text holds, unclamped; 0 when it holds none.
constexpr uint16_t DEG_PARSE_TEXT = 0x1404;

class DegEdit : public QLineEdit, public CommandTarget {
  Q_OBJECT

 public:
  DegEdit(uint16_t id, QWidget* parent);

  uint16_t Id() const { return id_; }

  // RangeWord(minimum, maximum); the field's width follows the longer of the two.
  void SetRange(uint32_t range);
  uint32_t Range() const { return range_; }
  int16_t Minimum() const { return ArgOf<ValueRange>(range_).minimum; }
  int16_t Maximum() const { return ArgOf<ValueRange>(range_).maximum; }
  // Character positions of the field.
  uint16_t FieldWidth() const { return width_; }

  // Shows `value`, reduced to the digits the field holds.
  void SetValue(int16_t value);
  // The number shown, clamped to the range.
  int16_t Value() const;
  // The number the text holds (at most its first 9 characters), 0 when it holds none.
  int16_t ParseText() const;
  // Sets the text as a number: `text` is parsed (0 when it holds none) and shown as SetValue
  // shows it. Returns the number.
  int16_t SetWindowText(const char* text);

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The number of the text's first `limit` characters, 0 when there is none.
  int16_t Number(int limit) const;
  void ShowNumber(int16_t value);
  void TypeDigit(int digit);
  void RemoveLastDigit();
  void Beep();

  uint16_t id_;
  uint32_t range_;
  uint16_t width_ = 0;
};

}  // namespace taktor::window
