// A main window stand-in with the three panels: a QMainWindow with a menu bar whose central
// widget holds the panels, and which keeps the commands the panels send it.
#pragma once

#include <QMainWindow>

#include "player/window/panels/panels.h"
#include "tests/window/recording_target.h"

namespace taktor::window {

class RecordingMainWindow : public QMainWindow, public CommandTarget {
 public:
  explicit RecordingMainWindow(PanelState& panels);
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override {
    return recorder.HandleCommand(code, lParam);
  }
  RecordingTarget recorder;
};

// Makes the font and the three panels, shows them all, and takes them down again.
struct PanelFixture {
  // The panels are made with `settings` in the window state (the toolbar reads Auto Repeat).
  explicit PanelFixture(const player::PlayerSettings& settings = {});
  ~PanelFixture();
  WindowState state;
  RecordingMainWindow main{state.panels};
};

}  // namespace taktor::window
