/*
 * A sent command reaches HandleCommand at once through a cast from QWidget to CommandTarget; a
 * posted one waits as a CommandEvent until the target's event() hands it to DispatchCommandEvent,
 * which takes the same route and drops the answer.
 */
#include "player/window/commands/command_dispatch.h"

#include <QCoreApplication>

namespace taktor::window {

QEvent::Type CommandEvent::EventType() {
  // Registered once, on first use; the initialisation of a local static is thread-safe, which
  // PostCommand needs because it may run on any thread.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

intptr_t SendCommand(QWidget* target, uint16_t code, intptr_t lParam) {
  // The cast of a null target gives null too, so it ends in the answer 0.
  auto* handler = dynamic_cast<CommandTarget*>(target);
  return handler != nullptr ? handler->HandleCommand(code, lParam) : 0;
}

void PostCommand(QWidget* target, uint16_t code, intptr_t lParam) {
  if (target == nullptr) {
    return;
  }
  // Qt drops events posted to an object that is destroyed before they are delivered.
  QCoreApplication::postEvent(target, new CommandEvent(code, lParam));
}

bool DispatchCommandEvent(QWidget* target, QEvent* event) {
  if (event->type() != CommandEvent::EventType()) {
    return false;
  }
  auto* command = static_cast<CommandEvent*>(event);
  SendCommand(target, command->code, command->lParam);
  return true;
}

}  // namespace taktor::window
