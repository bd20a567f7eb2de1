// What the shell's tests share: a fresh settings folder, and message boxes that are read and
// closed by the test.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/window/commands/command_dispatch.h"

namespace taktor::window::testing {

// A window that keeps the commands it is sent or posted.
class CommandRecorder : public QWidget, public CommandTarget {
 public:
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override {
    commands.emplace_back(code, lParam);
    return 0;
  }
  bool event(QEvent* e) override { return DispatchCommandEvent(this, e) || QWidget::event(e); }
  std::vector<std::pair<uint16_t, intptr_t>> commands;
};

struct SeenMessage {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon;
  bool owned;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& text) const;
  bool Exists(const std::string& name) const;

  std::string dir_;
  std::vector<SeenMessage> messages_;
};

}  // namespace taktor::window::testing
