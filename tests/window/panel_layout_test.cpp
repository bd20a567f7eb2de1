// The stack of panels: the main window is as high as the panels shown, the panels place
// themselves; and the template reader's class search.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenuBar>
#include <QTest>

#include "player/core/player_state.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/status_bar.h"
#include "player/window/panels/title_bar.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/main_window.h"
#include "player/window/templates/panel_template.h"
#include "tests/window/panel_fixture.h"

namespace taktor::window {
namespace {

// The slot keeps this height while the panel is hidden, so a test can still subtract it from a
// total after hiding.
int Height(const PanelState& panels, int panel) {
  return panels.panels[panel].height;
}

// Hides and shows the panels in several orders and checks after each step that heights and
// positions follow from the panels still shown.
TEST(PanelLayoutTest, WindowIsAsHighAsThePanelsShown) {
  PanelFixture f;
  QWidget* client = ClientArea(&f.main);
  // If the client area were the window itself, its height would include the menu bar and the
  // checks below would compare the wrong things.
  ASSERT_NE(client, &f.main);
  const int menu = f.main.menuBar()->sizeHint().height();
  // Three values must agree: the total kept in the panel state, the client area's real height, and
  // the window's height less the menu bar.
  const auto expectHeight = [&](int panels) {
    EXPECT_EQ(f.state.panels.panelsTotalHeight, panels);
    EXPECT_EQ(client->height(), panels);
    EXPECT_EQ(f.main.height(), panels + menu);
  };
  const int all = Height(f.state.panels, kToolbarPanel) + Height(f.state.panels, kTitlePanel) +
                  Height(f.state.panels, kStatusPanel);
  expectHeight(all);
  EXPECT_EQ(Height(f.state.panels, kToolbarPanel), Toolbar(f.state.panels)->height());
  EXPECT_EQ(Toolbar(f.state.panels)->sizeHint(), QSize(f.state.panels.panels[kToolbarPanel].width,
                                                       Height(f.state.panels, kToolbarPanel)));
  EXPECT_EQ(Height(f.state.panels, kTitlePanel), OneAndHalfCells(f.state.panels) + 8);
  // With cells 16 pixels high, for example, the status strip is 26 high.
  EXPECT_EQ(Height(f.state.panels, kStatusPanel), f.state.panels.cellHeight + 10);
  EXPECT_EQ(TitleStrip(f.state.panels)->y(), Height(f.state.panels, kToolbarPanel));
  // The last panel starts where the total ends, less its own height: 100 in all and a strip of 26
  // put it at 74.
  EXPECT_EQ(StatusStrip(f.state.panels)->y(), all - Height(f.state.panels, kStatusPanel));

  // Hiding the title strip shrinks the window by its height; the status strip moves up.
  EXPECT_EQ(LayoutPanels(&f.main, f.state.panels, kTitlePanel, false), 1);
  expectHeight(all - Height(f.state.panels, kTitlePanel));
  EXPECT_EQ(StatusStrip(f.state.panels)->y(), Height(f.state.panels, kToolbarPanel));
  // Hiding the toolbar: the status strip is all that is left.
  LayoutPanels(&f.main, f.state.panels, kToolbarPanel, false);
  expectHeight(Height(f.state.panels, kStatusPanel));
  EXPECT_EQ(StatusStrip(f.state.panels)->y(), 0);
  // The toolbar is hidden by now, yet the recorded maximum width is still the toolbar's.
  EXPECT_EQ(f.state.panels.panelsMaxWidth, f.state.panels.panels[kToolbarPanel].width);
  // Showing the title strip and then the toolbar again puts the title strip below the toolbar.
  LayoutPanels(&f.main, f.state.panels, kTitlePanel, true);
  // With the toolbar hidden nothing lies above the title strip, so it starts at the top until the
  // next call moves it down.
  EXPECT_EQ(TitleStrip(f.state.panels)->y(), 0);
  LayoutPanels(&f.main, f.state.panels, kToolbarPanel, true);
  expectHeight(all);
  EXPECT_EQ(TitleStrip(f.state.panels)->y(), Height(f.state.panels, kToolbarPanel));
  EXPECT_EQ(f.state.panels.panelsMaxWidth,
            std::max({f.state.panels.panels[0].width, f.state.panels.panels[1].width,
                      f.state.panels.panels[2].width}));
  // All hidden: only the caption, the frame and the menu bar are left.
  for (int i = 0; i < 3; ++i) {
    LayoutPanels(&f.main, f.state.panels, i, false);
  }
  expectHeight(0);
  // The panels take the client area's width.
  for (int i = 0; i < 3; ++i) {
    LayoutPanels(&f.main, f.state.panels, i, true);
  }
  f.main.resize(420, f.main.height());
  for (int i = 0; i < 3; ++i) {
    // Sending the command to each panel directly keeps this check independent of the client area's
    // resize handler.
    SendCommand(f.state.panels.panels[i].window, CMD_FIT_WIDTH, CommandArg(ClientWidth{420}));
    EXPECT_EQ(f.state.panels.panels[i].window->width(), 420);
  }
}

// Uses the player's own main window in place of the fixture, so the font is loaded and released
// here by hand. Each pass sets the switches before it builds a new window, which is gone before
// the next pass starts.
TEST(PanelLayoutTest, ThePlayersMainWindowIsAsHighAsItsMenuAndThePanelsShown) {
  WindowState state;
  ASSERT_TRUE(LoadPanelFont(state.panels, true));
  const uint16_t savedSwitches = state.settings.displaySwitches;
  // Display switches: toolbar 0x1, title strip 0x2, status strip 0x4.
  for (const uint16_t switches : {0x8007, 0x8005, 0x8001, 0x8004}) {
    SCOPED_TRACE(switches);
    state.settings.displaySwitches = switches;
    MainWindow main(state);
    ASSERT_TRUE(main.CreatePanels());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    int panels = 0;
    for (int i = 0; i < 3; ++i) {
      // Bit i of the switches stands for panel i. For 0x8005, bits 0 and 2 are set, so the toolbar
      // and status strip heights are added and the title strip is left out.
      if ((switches & (1 << i)) != 0) {
        panels += Height(state.panels, i);
      }
      EXPECT_EQ(main.PanelShown(i), (switches & (1 << i)) != 0);
    }
    EXPECT_EQ(main.height(), main.menuBar()->height() + panels);
    EXPECT_EQ(main.centralWidget()->height(), panels);
    // The status strip sits at the bottom of the client area.
    if ((switches & 0x4) != 0) {
      // QRect's bottom() is the last row inside the rectangle, one less than top plus height. A
      // strip at 40 with a height of 26 has its bottom at 65, and adding 1 gives the edge, 66.
      EXPECT_EQ(StatusStrip(state.panels)->geometry().bottom() + 1, panels);
    }
    // Showing the title strip afterwards grows the window by its height.
    if ((switches & 0x2) == 0) {
      // Runs for each value but 0x8007. The title strip lands below the toolbar for 0x8005 and
      // 0x8001, and at the top for 0x8004.
      LayoutPanels(&main, state.panels, kTitlePanel, true);
      EXPECT_EQ(main.height(),
                main.menuBar()->height() + panels + Height(state.panels, kTitlePanel));
      EXPECT_EQ(TitleStrip(state.panels)->y(),
                (switches & 0x1) != 0 ? Height(state.panels, kToolbarPanel) : 0);
    }
  }
  state.settings.displaySwitches = savedSwitches;
  LoadPanelFont(state.panels, false);
}

TEST(PanelLayoutTest, PanelsWithoutWindowsCannotBeShown) {
  {
    PanelFixture f;
    // Deleting a panel's widget directly must clear its slot, or later layout calls and the
    // fixture's destructor would use a dangling pointer.
    delete Toolbar(f.state.panels);
    EXPECT_EQ(f.state.panels.panels[kToolbarPanel].window, nullptr);
    EXPECT_EQ(Toolbar(f.state.panels), nullptr);
    // Showing a panel that has no window returns 0, where a successful call returns 1.
    EXPECT_EQ(LayoutPanels(&f.main, f.state.panels, kToolbarPanel, true), 0);
    EXPECT_NE(TitleStrip(f.state.panels), nullptr);
    delete TitleStrip(f.state.panels);
    delete StatusStrip(f.state.panels);
    for (const PanelSlot& slot : f.state.panels.panels) {
      EXPECT_EQ(slot.window, nullptr);
    }
  }
  PanelState none;
  QWidget main;
  EXPECT_EQ(LayoutPanels(&main, none, kTitlePanel, true), 0);
  // Hiding succeeds even where there was never a window, and the total height stays 0.
  EXPECT_EQ(LayoutPanels(&main, none, kTitlePanel, false), 1);
  EXPECT_EQ(none.panelsTotalHeight, 0);
}

// Fills the panels with sample text, a tempo and a pressed button, then renders them into one
// image. Only the image's height is checked; its look is left to the eye.
TEST(PanelLayoutTest, PanelsRenderedForALook) {
  PanelFixture f;
  SendCommand(TitleStrip(f.state.panels), CMD_SET_SONG_TEXT,
              CommandArg("Taktor \x83\x65\x83\x58\x83\x67 \x8b\xc8"));
  SendCommand(StatusStrip(f.state.panels), CMD_SET_TIME_TEXT, CommandArg(" 1:05- 3:20"));
  StatusStrip(f.state.panels)->SetMeasureText(FormatMeasureText(12));
  SendCommand(Toolbar(f.state.panels), CMD_SHOW_TEMPO, CommandArg(ShownTempo{120, 118}));
  SendCommand(Toolbar(f.state.panels), CMD_BUTTON_ENABLE, ID_BUTTON_PLAY);
  SendCommand(Toolbar(f.state.panels), CMD_BUTTON_DOWN, CommandArg(ButtonPress{ID_BUTTON_PLAY, 1}));
  const QImage image = ClientArea(&f.main)->grab().toImage();
  // Holds at a device pixel ratio of 1, because grab() renders in device pixels while the panel
  // heights are logical ones.
  EXPECT_EQ(image.height(), f.state.panels.panelsTotalHeight);
  const char* folder = std::getenv("TAKTOR_TEST_BIN_DIR");
  // The picture is written only when the variable is set, and goes into the parent of the folder
  // it names.
  if (folder != nullptr) {
    EXPECT_TRUE(image.save(QDir(folder).filePath("../panels.png")));
  }
}

TEST(PanelFontTest, AFixedPitchJapaneseFaceOfFifteenPixelsOrTheSystemsFixedFont) {
  PanelState panels;
  ASSERT_TRUE(LoadPanelFont(panels, true));
  EXPECT_EQ(PanelFont(panels).family(), "IPAGothic");
  EXPECT_EQ(PanelFont(panels).pixelSize(), 15);
  const QFontMetrics metrics(PanelFont(panels));
  // The cell is measured from the digit 9, and the loop below checks that the other characters are
  // just as wide.
  EXPECT_EQ(panels.cellWidth, metrics.horizontalAdvance(QLatin1Char('9')));
  EXPECT_EQ(panels.cellHeight, metrics.height());
  // Every digit and the time text's punctuation fill one cell exactly.
  for (const char c : std::string("0123456789:-/ ")) {
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(c)), panels.cellWidth) << c;
  }
  LoadPanelFont(panels, false);
  // A false third argument selects the system's fixed font. Its size varies between systems, so
  // only a cell width above zero is required.
  ASSERT_TRUE(LoadPanelFont(panels, true, false));
  EXPECT_EQ(PanelFont(panels).family(),
            QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  EXPECT_GT(panels.cellWidth, 0);
  LoadPanelFont(panels, false);
}

// Passing null starts the search at the first item, and passing the last match continues after it.
// Null ends the loop.
TEST(PanelTemplateTest, FindItemByClassWalksTheTemplateInOrder) {
  const PanelTemplate* status = LoadTemplate(kStatusTemplate);
  ASSERT_NE(status, nullptr);
  std::vector<uint16_t> ids;
  for (const TemplateItem* item = FindItemByClass(*status, nullptr, kClassStatic); item != nullptr;
       item = FindItemByClass(*status, item, kClassStatic)) {
    ids.push_back(item->id);
  }
  // The ids are compared in the order found, so a change in the template's item order fails here
  // even if the same items remain.
  EXPECT_EQ(ids, (std::vector<uint16_t>{1100, 1099, 1098, 1097}));
  const PanelTemplate* toolbar = LoadTemplate(kToolbarTemplate);
  ASSERT_NE(toolbar, nullptr);
  int buttons = 0;
  for (const TemplateItem* item = FindItemByClass(*toolbar, nullptr, "3DBTN"); item != nullptr;
       item = FindItemByClass(*toolbar, item, "3DBTN")) {
    ++buttons;
  }
  EXPECT_EQ(buttons, 12);
  EXPECT_EQ(FindItemByClass(*toolbar, nullptr, "3dbtn"), nullptr);  // names are case-sensitive
  EXPECT_EQ(FindItemByClass(*toolbar, nullptr, kClassEdit)->id, ID_TEMPO_FIELD);
  // An item of another template is never met: nothing follows it.
  EXPECT_EQ(FindItemByClass(*toolbar, &status->items[0], kClassEdit), nullptr);
  // An unknown template number gives null, which is why the templates above are checked before
  // they are dereferenced.
  EXPECT_EQ(LoadTemplate(2400), nullptr);
  EXPECT_EQ(std::string(LoadTemplate(kSongMemoTemplate)->caption), "Taktor - Memo");
}

}  // namespace
}  // namespace taktor::window
