// Every message box of the player, in the light grey of its dialogs, and the player's
// zero-filled memory blocks with their two error messages.
#pragma once

#include <QMessageBox>
#include <cstddef>
#include <functional>
#include <memory>

namespace taktor::window {

// Style of a message box: its icon and its buttons.
enum MessageStyle : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_YESNO = 0x04,
  MB_RETRYCANCEL = 0x05,
  MB_BUTTONS_MASK = 0x0F,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_ICON_MASK = 0xF0,
};
// What the user pressed.
enum MessageResult : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// Shows `text` (bytes in the songs' code page; plain ASCII passes unchanged) with `caption`,
// modal to `owner` (nullptr: no owner), and returns the button pressed.
int ShowMessageBox(QWidget* owner, const char* text, const char* caption, unsigned style);

// Called with each dressed message box just before it runs; tests read it and press its buttons
// (for example with a zero-time timer). nullptr removes the observer.
void SetMessageBoxObserver(std::function<void(QMessageBox&)> observer);

// The owner of the memory error messages (the main window once it exists).
void SetMessageOwner(QWidget* owner);

// A zero-filled block of `size` bytes, or nullptr after telling the user "Error Allocating
// Memory!" (there is no separate locking step, so "Error Locking Memory!" is never needed).
std::unique_ptr<unsigned char[]> AllocLocked(size_t size);
// kind 1: "Error Allocating Memory!", kind 2: "Error Locking Memory!"; other kinds show nothing.
void ReportMemoryError(int kind);

}  // namespace taktor::window
