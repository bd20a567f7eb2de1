// What the window tests share: a fresh settings folder, message boxes that are read and closed
// by the test, and recording panels that stand where the real panels plug in, so that the test
// sees every command the main window sends them.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/window/shell/command_dispatch.h"
#include "player/window/shell/panel_hooks.h"

namespace taktor::window::testing {

// A panel or control that keeps the commands it receives.
class RecordingPanel : public QWidget, public CommandTarget {
 public:
  RecordingPanel(QWidget* parent, int controlId, QSize size);
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;
  QSize sizeHint() const override { return size_; }
  bool event(QEvent* e) override { return DispatchCommandEvent(this, e) || QWidget::event(e); }

  std::vector<std::pair<uint16_t, intptr_t>> commands;
  std::vector<std::string> texts;  // the texts of CMD_SET_TIME_TEXT and CMD_SET_SONG_TEXT
  std::vector<uint16_t> Codes() const;
  // The lParam of the last command `code`, or -1.
  intptr_t Last(uint16_t code) const;

 private:
  QSize size_;
};

// Panels of these sizes, with the controls the main window reaches inside them.
struct TestPanels {
  RecordingPanel* panel[3] = {};
  RecordingPanel* tempoSpin = nullptr;  // control 1004 in the toolbar, "value" property
  RecordingPanel* timeField = nullptr;  // control 1100 in the status strip
  QLabel* measureField = nullptr;       // control 1099 in the status strip
};
// Installs makers of recording panels; `make` says which of the three are made.
TestPanels* InstallTestPanels(std::vector<bool> make = {true, true, true});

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
