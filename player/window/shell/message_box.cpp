/*
 * Turns style bits and code-page text into a modal Qt box, and the button pressed into an ID
 * result. Two function-local statics hold the shared state: the observer, run on each box before
 * it opens, and the owner for memory errors. A failed allocation ends in the same ShowMessageBox,
 * so the observer sees that box too.
 */
#include "player/window/shell/message_box.h"

#include <QAbstractButton>
#include <QPalette>
#include <QPointer>
#include <cstring>
#include <new>
#include <utility>

#include "player/core/player_strings.h"
#include "player/core/shell/cp932_to_utf8.h"
#include "player/window/shell/window_look.h"

namespace taktor::window {

namespace {

std::function<void(QMessageBox&)>& Observer() {
  static std::function<void(QMessageBox&)> observer;
  return observer;
}

// A QPointer becomes null when its widget is destroyed, so a late memory error opens without an
// owner instead of using a dead window.
QPointer<QWidget>& MessageOwner() {
  static QPointer<QWidget> owner;
  return owner;
}

QString Decode(const char* text) {
  if (text == nullptr) return {};
  return QString::fromStdString(player::Cp932ToUtf8(text, std::strlen(text)));
}

}  // namespace

int ShowMessageBox(QWidget* owner, const char* text, const char* caption, unsigned style) {
  QMessageBox box(owner);
  box.setWindowTitle(Decode(caption));
  box.setText(Decode(text));
  // The first matching icon bit wins. MB_YESNO | MB_ICONQUESTION is 0x24: bit 0x20 picks the icon,
  // bit 0x04 the buttons, and the result is 6 or 7.
  if (style & MB_ICONSTOP) {
    box.setIcon(QMessageBox::Critical);
  } else if (style & MB_ICONQUESTION) {
    box.setIcon(QMessageBox::Question);
  } else if (style & MB_ICONINFORMATION) {
    box.setIcon(QMessageBox::Information);
  } else {
    box.setIcon(QMessageBox::NoIcon);
  }
  if (style & MB_YESNO) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else if (style & MB_OKCANCEL) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  DressInButtonFace(box);
  if (Observer()) Observer()(box);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Ok:
      return IDOK;
    default:
      // Closed by Escape or the close box: the box's escape button.
      return (style & MB_YESNO) ? IDNO : (style & MB_OKCANCEL) ? IDCANCEL : IDOK;
  }
}

void SetMessageBoxObserver(std::function<void(QMessageBox&)> observer) {
  Observer() = std::move(observer);
}

void SetMessageOwner(QWidget* owner) {
  MessageOwner() = owner;
}

std::unique_ptr<unsigned char[]> AllocLocked(size_t size) {
  // Size 0 becomes 1, the trailing () zeroes the bytes, and nothrow gives nullptr instead of an
  // exception, so the message below can be shown.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size == 0 ? 1 : size]());
  if (!block) ReportMemoryError(1);
  return block;
}

void ReportMemoryError(int kind) {
  const char* text = kind == 1 ? player::kMsgAllocating : kind == 2 ? player::kMsgLocking : nullptr;
  if (text != nullptr) ShowMessageBox(MessageOwner().data(), text, player::kAppCaption, MB_OK);
}

}  // namespace taktor::window
