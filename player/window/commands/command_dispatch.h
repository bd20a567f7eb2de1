// One dispatch for the private command protocol. Every window of the player that takes commands
// is a QWidget implementing CommandTarget; SendCommand calls its handler at once, PostCommand
// queues the command on the UI thread (dropped if the target is destroyed first).
#pragma once

#include <QEvent>
#include <QWidget>
#include <cstdint>

namespace taktor::window {

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // `code` is the command (the old wParam), `lParam` its argument. The result is the command's
  // answer where it has one, else 0.
  virtual intptr_t HandleCommand(uint16_t code, intptr_t lParam) = 0;
};

// The queued form of a command.
class CommandEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  CommandEvent(uint16_t commandCode, intptr_t commandLParam)
      : QEvent(EventType()), code(commandCode), lParam(commandLParam) {}
  const uint16_t code;
  const intptr_t lParam;
};

// Synchronous: the target's handler runs before this returns. 0 when `target` takes no commands.
intptr_t SendCommand(QWidget* target, uint16_t code, intptr_t lParam);
// Queued on the target's thread; safe from any thread.
void PostCommand(QWidget* target, uint16_t code, intptr_t lParam);
// For a target's event(): handles a CommandEvent (true) or leaves the event alone (false).
bool DispatchCommandEvent(QWidget* target, QEvent* event);

}  // namespace taktor::window
