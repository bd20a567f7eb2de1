/*
 * Shows messages given as code page 932 bytes and Windows-style flags in a Qt message box, and
 * answers with the matching ID value. AllocLocked and ReportMemoryError build on it: a failed
 * allocation is reported to the user before the caller gets null. The observer and the owner for
 * memory errors are process-wide and stay set until replaced.
 */
#include "player/window/dialogs/message_box.h"

#include <QAbstractButton>
#include <QPalette>
#include <QPointer>
#include <cstring>
#include <new>
#include <utility>

#include "player/core/player_strings.h"
#include "player/core/text/cp932_to_utf8.h"
#include "player/window/controls/window_look.h"

namespace taktor::window {

namespace {

std::function<void(QMessageBox&)>& Observer() {
  static std::function<void(QMessageBox&)> observer;
  return observer;
}

QPointer<QWidget>& MessageOwner() {
  // The QPointer turns null when the owner is destroyed, so a later memory error is shown without
  // an owner instead of through a dangling pointer.
  static QPointer<QWidget> owner;
  return owner;
}

QString Decode(const char* text) {
  // A null text or caption becomes an empty string, as strlen must not be given null.
  if (text == nullptr) {
    return {};
  }
  return QString::fromStdString(player::Cp932ToUtf8(text, std::strlen(text)));
}

}  // namespace

int ShowMessageBox(QWidget* owner, const char* text, const char* caption, unsigned style) {
  QMessageBox box(owner);
  box.setWindowTitle(Decode(caption));
  box.setText(Decode(text));
  switch (style & MB_ICON_MASK) {
    case MB_ICONSTOP:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  const unsigned buttons = style & MB_BUTTONS_MASK;
  // Any other button style gets a lone OK button.
  switch (buttons) {
    case MB_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MB_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MB_RETRYCANCEL:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  DressInButtonFace(box);
  // The observer runs when the box is complete but before exec() blocks. The box lives on this
  // function's stack, so a reference to it must not be kept after the function returns.
  if (Observer()) {
    Observer()(box);
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Retry:
      return IDRETRY;
    default:
      // Closed by Escape or the close box: the box's escape button.
      return buttons == MB_YESNO                                   ? IDNO
             : buttons == MB_OKCANCEL || buttons == MB_RETRYCANCEL ? IDCANCEL
                                                                   : IDOK;
  }
}

void SetMessageBoxObserver(std::function<void(QMessageBox&)> observer) {
  Observer() = std::move(observer);
}

void SetMessageOwner(QWidget* owner) {
  MessageOwner() = owner;
}

std::unique_ptr<unsigned char[]> AllocLocked(size_t size) {
  // The block is zero-filled by the trailing parentheses, and a size of 0 still yields one byte.
  // With nothrow, failure comes back as null instead of an exception, so callers must test the
  // result.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size == 0 ? 1 : size]());
  if (!block) {
    ReportMemoryError(1);
  }
  return block;
}

void ReportMemoryError(int kind) {
  // Kind 1 is a failed allocation, kind 2 a failed lock; any other kind shows nothing.
  const char* text = kind == 1 ? player::kMsgAllocating : kind == 2 ? player::kMsgLocking : nullptr;
  if (text != nullptr) {
    ShowMessageBox(MessageOwner().data(), text, player::kAppCaption, MB_OK);
  }
}

}  // namespace taktor::window
