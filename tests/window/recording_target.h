// A stand-in for a window that takes commands: it keeps every command it is sent.
#pragma once

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "player/window/commands/command_dispatch.h"

namespace taktor::window {

class RecordingTarget : public QWidget, public CommandTarget {
 public:
  using Command = std::pair<uint16_t, intptr_t>;
  explicit RecordingTarget(QWidget* parent = nullptr) : QWidget(parent) {}
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;
  std::vector<uint16_t> Codes() const;
  std::vector<Command> commands;
  // Runs for each command, before it is kept; its result is the command's result.
  std::function<intptr_t(uint16_t, intptr_t)> onCommand;
};

}  // namespace taktor::window
