// The main window's ways into the open dialog (File > Open..., Ctrl+O, the toolbar's Open
// button) with the real engine on a manual clock: songs chosen there play one after the other
// to the MIDI Recorder; Cancel plays nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/profile.h"
#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/core/queue/play_queue.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/bitmap_button.h"
#include "player/window/dialogs/open_dialog.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/main_menu.h"
#include "player/window/templates/open_dialog_ids.h"
#include "tests/window/engine_window_fixture.h"

namespace taktor::window::testing {
namespace {

// Opens the dialog from the main window, works its buttons while it runs, and checks what reaches
// the play queue and the MIDI recording. WhenTheDialogRuns takes the work to do in the dialog and
// the way to open it, and queues the work first, because opening blocks until the dialog ends. The
// test cancels once, then queues two songs and runs until both have played.
class OpenCommandTest : public EngineWindowTest {
 protected:
  // Works the dialog once it runs; true when one ran.
  static bool WhenTheDialogRuns(const std::function<void(OpenDialog&)>& work,
                                const std::function<void()>& open) {
    bool ran = false;
    // Fires inside the dialog's loop. If another widget or none is modal, ran stays false and the
    // caller's assertion fails.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<OpenDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        return;
      }
      ran = true;
      work(*dialog);
    });
    open();
    return ran;
  }
  // The cast is unchecked, so the id must belong to a push button.
  static void Press(OpenDialog& dialog, uint16_t id) {
    QTest::mouseClick(static_cast<QPushButton*>(dialog.Control(id)), Qt::LeftButton);
  }
};

TEST_F(OpenCommandTest, SongsChosenInTheDialogPlayOneAfterTheOther) {
  Settings(/*autoPlay=*/true, /*autoRepeat=*/false);
  Song("first", 60, 2);
  Song("second", 72, 2);
  // Makes the dialog start in the test's folder, where it lists the two songs.
  platform::WritePrivateProfileString("File", "Directory", dir_.c_str(), "Taktor.ini");
  Start({});
  EXPECT_EQ(LoadedSong(), "");
  QAction* open = shell_->Window()->Menu().Item(IDM_OPEN);
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->isEnabled());
  EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));

  ASSERT_TRUE(WhenTheDialogRuns([](OpenDialog& dialog) { Press(dialog, ID_OPEN_CANCEL); },
                                [&] { open->trigger(); }));
  EXPECT_EQ(LoadedSong(), "") << "Cancel loads nothing";

  ASSERT_TRUE(WhenTheDialogRuns(
      [](OpenDialog& dialog) {
        // Takes the listed files in list order, which puts first.rcp ahead of second.rcp.
        Press(dialog, ID_OPEN_QUEUE_ALL);
        Press(dialog, ID_OPEN_OK);
      },
      [&] {
        QTest::mouseClick(Toolbar(State().panels)->Button(ID_BUTTON_MULTISONG), Qt::LeftButton);
      }));
  EXPECT_EQ(player::QueueEntries(State().queue),
            (std::vector<std::string>{PathOf("first.rcp"), PathOf("second.rcp")}));
  EXPECT_EQ(LoadedSong(), "first");
  EXPECT_EQ(PlayState(), PLAY_RUNNING) << "with Auto Play the first song plays";
  ASSERT_TRUE(RunUntil([&] { return LoadedSong() == "second"; }, 5000));
  ASSERT_TRUE(RunUntil([&] { return PlayState() == PLAY_STOPPED; }, 5000));
  // Time for a quit request that might come late after the last song.
  Run(300);
  EXPECT_FALSE(shell_->Window()->QuitRequested()) << "songs chosen by hand do not end the program";
  EXPECT_EQ(shell_->Shutdown(), 0);
  // Two notes of each song, in queue order.
  EXPECT_EQ(RecordedKeys(), (std::vector<uint8_t>{60, 60, 72, 72}));
}

}  // namespace
}  // namespace taktor::window::testing
