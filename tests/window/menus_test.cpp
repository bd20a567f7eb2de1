// The main window's menus with the real engine: the display switches show and hide their panels
// with the window's height following and the mask saved; without the menu bar the system menu
// opens on the panels and carries the player's items; the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/deg_edit.h"
#include "player/window/dialogs/go_to_measure_dialog.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/song_memo.h"
#include "player/window/panels/title_bar.h"
#include "player/window/shell/main_menu.h"
#include "player/window/templates/port_setup_ids.h"
#include "tests/window/engine_window_fixture.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window::testing {
namespace {

// Drives the main window through menu actions, keys and context-menu events, and checks the
// panels, the settings and the engine's play state after each. A test writes its settings first
// and then calls Start, because the switch mask is taken from the ini at start; Switches appends a
// section, so it goes between the two. Item looks in the main menu and SystemItem in the system
// menu, so one command can be tried from both. The songs of BarsSong have measures of exactly one
// second, which lets the elapsed milliseconds name the measure.
class MenusTest : public EngineWindowTest {
 protected:
  // Appends, so the keys already in the ini stay. The stream is a temporary and closes at the end
  // of the statement, so the text is in the file before Start reads it.
  void Switches(const char* mask) {
    std::ofstream(PathOf("Taktor.ini"), std::ios::app) << "[Display]\nSwitches=" << mask << "\n";
  }
  // Reads the file as it is on disk at the moment of the call; a file that cannot be opened gives
  // an empty string.
  std::string Ini() const {
    std::ifstream in(PathOf("Taktor.ini"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  QAction* Item(uint16_t id) { return shell_->Window()->Menu().Item(id); }
  // 16 measures of a second each: four notes of a quarter second.
  static std::string BarsSong(const char* name) {
    test::SongBuilder song;
    // At tempo 250 a quarter lasts 60000 / 250 = 240 ms and has 240 ticks, so a tick is a
    // millisecond. Four notes of 250 ticks then make a measure of 1000 ms.
    song.Title("bars").Timebase(240).Tempo(250);
    std::vector<test::Event> events;
    for (int i = 0; i < 64; ++i) {
      events.push_back(test::Note(60, 250, 200, 100));
      // True after notes 3, 7, 11 and so on up to 63, which closes 16 measures.
      if (i % 4 == 3) {
        events.push_back(test::MeasureEnd());
      }
    }
    song.Track(0).Events(events);
    return song.WriteTemp(name);
  }
  // The action of the system menu's popup `popup` (by position) with `id`.
  QAction* SystemItem(uint16_t id) {
    // Searches the top level and one level of submenus, and the first match wins. An action
    // without data reads as 0, so it cannot be taken for an item with a real id. The result is
    // null when nothing matches.
    for (QAction* action : shell_->Window()->Menu().SystemMenu()->actions()) {
      if (action->data().toUInt() == id) {
        return action;
      }
      if (QMenu* sub = action->menu()) {
        for (QAction* inner : sub->actions()) {
          if (inner->data().toUInt() == id) {
            return inner;
          }
        }
      }
    }
    return nullptr;
  }
};

TEST_F(MenusTest, EachPanelSwitchHidesAndShowsItsPanelAndTheHeightFollows) {
  Settings(false, false);
  Start({});
  MainWindow* window = shell_->Window();
  // 0x8007 is 0x8000 for the menu bar plus 0x4, 0x2 and 0x1 for the status, title and toolbar
  // panels.
  ASSERT_EQ(State().settings.displaySwitches, 0x8007) << "the default mask";
  const int full = window->height();
  const int menu = window->menuBar()->height();
  EXPECT_EQ(full, State().panels.panelsTotalHeight + menu);
  struct Case {
    uint16_t item;
    int panel;
    uint16_t bit;
  };
  for (const Case c :
       {Case{IDM_SWITCH_TOOLBAR, kToolbarPanel, 0x1}, Case{IDM_SWITCH_TITLEBAR, kTitlePanel, 0x2},
        Case{IDM_SWITCH_STATUSBAR, kStatusPanel, 0x4}}) {
    SCOPED_TRACE(c.item);
    // Taken while the panel is still shown, so the expected height does not depend on what the
    // layout holds for a hidden panel.
    const int panelHeight = State().panels.panels[c.panel].height;
    ASSERT_TRUE(Item(c.item)->isEnabled());
    ASSERT_TRUE(Item(c.item)->isChecked());
    Command(c.item);
    EXPECT_FALSE(window->PanelShown(c.panel));
    EXPECT_FALSE(window->Panel(c.panel)->isVisible());
    EXPECT_FALSE(Item(c.item)->isChecked());
    EXPECT_EQ(State().settings.displaySwitches & c.bit, 0);
    EXPECT_EQ(window->height(), full - panelHeight);
    // Never taller than its panels, also when a window manager is asked for more.
    window->resize(window->width(), full + 200);
    EXPECT_EQ(window->height(), full - panelHeight);
    // The same command switches the panel on again, so each case starts from the full height.
    Command(c.item);
    EXPECT_TRUE(window->Panel(c.panel)->isVisible());
    EXPECT_TRUE(Item(c.item)->isChecked());
    EXPECT_EQ(window->height(), full);
  }
  // All three off: the window is its menu bar.
  for (uint16_t item : {IDM_SWITCH_TOOLBAR, IDM_SWITCH_TITLEBAR, IDM_SWITCH_STATUSBAR}) {
    Command(item);
  }
  EXPECT_EQ(window->height(), menu);
  EXPECT_EQ(State().settings.displaySwitches, 0x8000);
  // With the three panels off the mask is 0x8000. The title panel makes it 0x8002, and switching
  // the menu bar off leaves 0x0002, the value looked for in the ini below.
  Command(IDM_SWITCH_TITLEBAR);
  Command(IDM_SWITCH_MENU);
  EXPECT_FALSE(window->MenuBarShown());
  EXPECT_EQ(window->height(), State().panels.panels[kTitlePanel].height)
      << "the menu's height is given back";
  shell_->Shutdown();
  EXPECT_NE(Ini().find("Switches=0x0002"), std::string::npos) << Ini();
}

TEST_F(MenusTest, TheSavedMaskIsReadBack) {
  Settings(false, false);
  // 0x0003 holds the toolbar and title bits; the status bar's 0x4 and the menu bar's 0x8000 are
  // missing, so both start hidden.
  Switches("0x0003");
  Start({});
  MainWindow* window = shell_->Window();
  EXPECT_FALSE(window->MenuBarShown());
  EXPECT_FALSE(window->PanelShown(kStatusPanel));
  EXPECT_TRUE(window->PanelShown(kToolbarPanel));
  EXPECT_TRUE(window->PanelShown(kTitlePanel));
  EXPECT_EQ(window->height(), State().panels.panels[0].height + State().panels.panels[1].height);
  EXPECT_FALSE(Item(IDM_SWITCH_STATUSBAR)->isChecked());
  EXPECT_FALSE(Item(IDM_SWITCH_MENU)->isChecked());
  // The menu bar comes back with its height.
  Command(IDM_SWITCH_MENU);
  EXPECT_TRUE(window->MenuBarShown());
  // The status panel is still off here, so the total has to count the shown panels alone.
  EXPECT_EQ(window->height(), State().panels.panelsTotalHeight + window->menuBar()->height());
}

TEST_F(MenusTest, WithoutTheMenuBarTheSystemMenuOpensOnThePanelsWithThePlayersItems) {
  Settings(true, false);
  // All three panel bits without 0x8000: the panels show and the menu bar does not.
  Switches("0x0007");
  const std::string first = Song("first", 60, 8);
  const std::string second = Song("second", 62, 8);
  Start({first, second});
  MainWindow* window = shell_->Window();
  ASSERT_EQ(LoadedSong(), "first");
  QMenu* system = window->Menu().SystemMenu();
  // The title strip's line is a widget of its own and gets the clicks that fall on it, so it is
  // tried besides the two panels.
  for (QWidget* panel : {window->Panel(kToolbarPanel), window->Panel(kTitlePanel),
                         static_cast<QWidget*>(TitleStrip(State().panels)->Line())}) {
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            panel->mapToGlobal(QPoint(5, 5)));
    // sendEvent returns only when the handler has returned, so the menu must open without running
    // a loop of its own for the next check to be reached.
    QCoreApplication::sendEvent(panel, &click);
    EXPECT_TRUE(system->isVisible()) << panel->objectName().toStdString();
    // Hidden again each time, or the next round would find the menu still open from this one.
    system->hide();
  }
  for (const QKeySequence& key :
       {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    // A shortcut needs the active window, and the menu opened in the round before may have taken
    // the activation.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, key);
    EXPECT_TRUE(system->isVisible()) << key.toString().toStdString();
    system->hide();
  }
  // The same items and submenus, with the panels' check marks.
  for (uint16_t id : {IDM_OPEN, IDM_STOP, IDM_PLAY, IDM_PAUSE, IDM_REWIND, IDM_SKIP,
                      IDM_AUTO_REPEAT, IDM_SWITCH_MENU, IDM_SWITCH_TOOLBAR, IDM_SWITCH_TITLEBAR,
                      IDM_SWITCH_STATUSBAR, IDM_SWITCH_SONGMEMO, IDM_MIDI_PORT, IDM_ABOUT}) {
    EXPECT_NE(SystemItem(id), nullptr) << id;
  }
  EXPECT_TRUE(SystemItem(IDM_SWITCH_TOOLBAR)->isChecked());
  EXPECT_FALSE(SystemItem(IDM_SWITCH_MENU)->isChecked());
  EXPECT_EQ(SystemItem(IDM_OPEN)->isEnabled(), kOpenDialogBuilt);
  // Song Skip from the system menu skips to the next queue entry.
  SystemItem(IDM_SKIP)->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(LoadedSong(), "second");
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
  // The window's own items stay.
  SystemItem(SC_MINIMIZE)->trigger();
  EXPECT_TRUE(window->isMinimized());
  SystemItem(SC_RESTORE)->trigger();
  EXPECT_FALSE(window->isMinimized());
  // With the menu bar a right click opens nothing.
  SystemItem(IDM_SWITCH_MENU)->trigger();
  QCoreApplication::processEvents();
  // An assertion, because the right click below proves nothing unless the menu bar is really back.
  ASSERT_TRUE(window->MenuBarShown());
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
  QCoreApplication::sendEvent(window->Panel(kTitlePanel), &click);
  EXPECT_FALSE(system->isVisible());
}

TEST_F(MenusTest, SpacePlaysAndPausesCtrlQExits) {
  Settings(false, false);
  Start({Song("first", 60, 16)});
  MainWindow* window = shell_->Window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The song given to Start plays although Auto Play is off, so the first Space has something to
  // pause.
  ASSERT_EQ(PlayState(), PLAY_RUNNING);
  QTest::keyClick(window, Qt::Key_Space);
  EXPECT_EQ(PlayState(), PLAY_PAUSED);
  QTest::keyClick(window, Qt::Key_Space);
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
  // Also while the menu bar is off.
  Command(IDM_SWITCH_MENU);
  QTest::keyClick(window, Qt::Key_Space);
  EXPECT_EQ(PlayState(), PLAY_PAUSED);
  EXPECT_FALSE(window->QuitRequested());
  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(window->QuitRequested());
}

TEST_F(MenusTest, ArrowKeysAndHomeMoveThroughTheSong) {
  Settings(false, false);
  Start({BarsSong("window-bars")});
  MainWindow* window = shell_->Window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_EQ(PlayState(), PLAY_RUNNING);
  // Right moves five seconds ahead: from the start to 5000 ms, the first tick of measure 6.
  QTest::keyClick(window, Qt::Key_Right);
  EXPECT_GE(ElapsedMs(), 5000u);
  EXPECT_LT(ElapsedMs(), 6000u);
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
  Run(300);                                                   // into measure 6
  QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);  // measure 7: 6 s
  EXPECT_GE(ElapsedMs(), 6000u);
  EXPECT_LT(ElapsedMs(), 7000u);
  // Five seconds back from a little over 6000 ms gives a little over 1000 ms, inside measure 2.
  QTest::keyClick(window, Qt::Key_Left);
  EXPECT_LT(ElapsedMs(), 2000u);
  QTest::keyClick(window, Qt::Key_Right);
  QTest::keyClick(window, Qt::Key_Home);
  EXPECT_EQ(ElapsedMs(), 0u);
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
}

// Play > Go to Measure...: the field starts at the measure the song stands at; OK moves the play
// to the first tick of the measure typed, Cancel leaves it where it is.
TEST_F(MenusTest, GoToMeasureMovesThePlayToTheMeasureTyped) {
  Settings(false, false);
  Start({BarsSong("window-goto")});
  MainWindow* window = shell_->Window();
  ASSERT_EQ(PlayState(), PLAY_RUNNING);
  ASSERT_TRUE(Item(IDM_GO_TO_MEASURE)->isEnabled());
  // 2300 ms are two whole measures and a part of the third, so the dialog's field has to open on
  // 3.
  Run(2300);  // in measure 3
  struct Step {
    const char* typed;  // nullptr: Cancel
    uint32_t fromMs, toMs;
  };
  // Measure n starts at (n - 1) * 1000 ms, so 9 gives 8000 and 12 gives 11000. The Cancel row
  // repeats the range of the row before it, because the play must stay there. The last row goes
  // backwards.
  const Step steps[] = {
      {"9", 8000, 8300}, {nullptr, 8000, 8300}, {"12", 11000, 11300}, {"2", 1000, 1300}};
  std::string shownFirst;
  for (const Step& step : steps) {
    // Queued before the trigger, because the trigger does not return until the modal dialog ends;
    // the timer fires inside the dialog's own loop. The references it captures stay valid for that
    // time.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<GoToMeasureDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Kept from the first dialog alone, since the later ones open on other measures.
      if (shownFirst.empty()) {
        shownFirst = dialog->Field()->text().trimmed().toStdString();
      }
      if (step.typed == nullptr) {
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(ID_DIALOG_CANCEL)),
                          Qt::LeftButton);
        return;
      }
      // Typed without clearing the field, so the digits must replace the number shown: with 3 in
      // the field, typing 9 has to give 9 and not 39.
      QTest::keyClicks(dialog->Field(), QString::fromLatin1(step.typed));
      QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(ID_DIALOG_OK)), Qt::LeftButton);
    });
    Item(IDM_GO_TO_MEASURE)->trigger();
    EXPECT_GE(ElapsedMs(), step.fromMs) << (step.typed ? step.typed : "Cancel");
    EXPECT_LT(ElapsedMs(), step.toMs) << (step.typed ? step.typed : "Cancel");
    EXPECT_EQ(PlayState(), PLAY_RUNNING);
  }
  EXPECT_EQ(shownFirst, "3") << "the field opens on the measure playing";

  // A measure past the song's end says so and leaves the play where it was.
  std::vector<std::string> messages;
  // The box blocks its caller, so the click on OK is queued to run once the box has its loop.
  SetMessageBoxObserver([&messages](QMessageBox& box) {
    messages.push_back(box.text().toStdString());
    QTimer::singleShot(0, box.button(QMessageBox::Ok), &QAbstractButton::click);
  });
  // The song has 16 measures, so 40 lies past its end. Return is pressed here in place of a click
  // on OK.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<GoToMeasureDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->Field(), QStringLiteral("40"));
    QTest::keyClick(dialog->Field(), Qt::Key_Return);
  });
  Item(IDM_GO_TO_MEASURE)->trigger();
  // Removed before the test ends, because the observer holds a reference to the local list of
  // messages.
  SetMessageBoxObserver(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Measure 40 is past the end of the song.");
  // The last accepted measure was 2, so the time must still be in its first 300 ms.
  EXPECT_GE(ElapsedMs(), 1000u);
  EXPECT_LT(ElapsedMs(), 1300u);
  EXPECT_EQ(window->Menu().Item(IDM_GO_TO_MEASURE)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
}

TEST_F(MenusTest, TheMemoWindowsOwnCloseBoxTakesItsCheckMark) {
  Settings(false, false);
  // 0xC007 is the default 0x8007 plus 0x4000, the memo window's bit, so that window is open from
  // the start.
  Switches("0xC007");
  Start({Song("first", 60, 4)});
  MainWindow* window = shell_->Window();
  ASSERT_NE(window->SongMemoWindow(), nullptr);
  EXPECT_TRUE(Item(IDM_SWITCH_SONGMEMO)->isChecked());
  window->SongMemoWindow()->close();
  // Deletion on close waits as a DeferredDelete event for an event loop. Sending it here makes the
  // window go before the item is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Item(IDM_SWITCH_SONGMEMO)->isChecked());
  EXPECT_TRUE(State().settings.displaySwitches & 0x4000) << "it opens again at the next start";
  Command(IDM_SWITCH_SONGMEMO);
  ASSERT_NE(window->SongMemoWindow(), nullptr) << "the item opens it again";
  EXPECT_TRUE(Item(IDM_SWITCH_SONGMEMO)->isChecked());
  // Unlike the close box, the item also clears 0x4000, and the window pointer is null at once,
  // with no deferred event to send first.
  Command(IDM_SWITCH_SONGMEMO);
  EXPECT_EQ(window->SongMemoWindow(), nullptr);
  EXPECT_FALSE(State().settings.displaySwitches & 0x4000) << "the item clears the switch";
}

}  // namespace
}  // namespace taktor::window::testing
