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
 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    for (const PanelSlot& slot : g_panels.panels) {
      if (slot.window != nullptr && slot.visibleHeight != 0) {
        SendCommand(slot.window, CMD_FIT_WIDTH,
                    CommandArg(ClientWidth{static_cast<uint16_t>(width())}));
      }
    }
  }
};

}  // namespace

RecordingMainWindow::RecordingMainWindow() {
  menuBar()->addMenu(QStringLiteral("&File"));
  setCentralWidget(new PanelClientArea);
  resize(500, 100);
}

PanelFixture::PanelFixture() {
  EXPECT_TRUE(LoadPanelFont(true));
  EXPECT_TRUE(CreateToolbar(&main));
  EXPECT_TRUE(CreateTitleStrip(&main));
  EXPECT_TRUE(CreateStatusStrip(&main));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LayoutPanels(&main, i, true), 1);
  main.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
}

PanelFixture::~PanelFixture() {
  for (PanelSlot& slot : g_panels.panels) delete slot.window;
  LoadPanelFont(false);
}

}  // namespace taktor::window
