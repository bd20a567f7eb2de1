// A main window stand-in with the three panels: a QMainWindow with a menu bar whose central
// widget holds the panels, and which keeps the commands the panels send it.
#pragma once

#include <QMainWindow>

#include "player/window/panels/panels.h"
#include "tests/window/recording_target.h"

namespace taktor::window {

class RecordingMainWindow : public QMainWindow, public CommandTarget {
 public:
  RecordingMainWindow();
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override {
    return recorder.HandleCommand(code, lParam);
  }
  RecordingTarget recorder;
};

// Makes the font and the three panels, shows them all, and takes them down again.
struct PanelFixture {
  PanelFixture();
  ~PanelFixture();
  RecordingMainWindow main;
};

}  // namespace taktor::window
