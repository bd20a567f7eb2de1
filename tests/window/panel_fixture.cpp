/*
 * Builds a main window around the three panels so that tests can lay them out and read the
 * commands they send. The constructor loads the font, creates the panels, lays them out one by
 * one, then shows the window and waits until it is exposed. When the central widget is resized,
 * the shown panels are told its new width.
 */
#include "tests/window/panel_fixture.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTest>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"

namespace taktor::window {

namespace {

// Tells the shown panels the client area's new width, as the main window does when it is sized.
class PanelClientArea : public QWidget {
 public:
  explicit PanelClientArea(PanelState& panels) : panels_(panels) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    for (const PanelSlot& slot : panels_.panels) {
      if (slot.window != nullptr && slot.visibleHeight != 0) {
        SendCommand(slot.window, CMD_FIT_WIDTH,
                    CommandArg(ClientWidth{static_cast<uint16_t>(width())}));
      }
    }
  }

 private:
  PanelState& panels_;
};

}  // namespace

RecordingMainWindow::RecordingMainWindow(PanelState& panels) {
  menuBar()->addMenu(QStringLiteral("&File"));
  setCentralWidget(new PanelClientArea(panels));
  resize(500, 100);
}

PanelFixture::PanelFixture(const player::PlayerSettings& settings) {
  state.settings = settings;
  EXPECT_TRUE(LoadPanelFont(state.panels, true));
  EXPECT_TRUE(CreateToolbar(&main, state));
  EXPECT_TRUE(CreateTitleStrip(&main, state.panels));
  EXPECT_TRUE(CreateStatusStrip(&main, state.panels));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(LayoutPanels(&main, state.panels, i, true), 1);
  }
  main.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
}

PanelFixture::~PanelFixture() {
  // The panels go first, while the window and state still exist, and only then the font. A test
  // may have deleted a panel already, as deleting a null window does nothing.
  for (PanelSlot& slot : state.panels.panels) {
    delete slot.window;
  }
  LoadPanelFont(state.panels, false);
}

}  // namespace taktor::window
