// Start-up of the player against stand-in engine libraries: the order of its engine calls and
// the window's start state, and each way start-up can fail, with the message the user sees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "player/core/binding/load_error_texts.h"
#include "player/core/player_state.h"
#include "player/core/player_strings.h"
#include "player/core/text/cp932_to_utf8.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/spin.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/title_bar.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/player_shell.h"
#include "player/window/shell/version_check_dialog.h"
#include "tests/window/window_fixture.h"

namespace taktor::window::testing {
namespace {

// Runs PlayerShell in this process against substitute engine libraries and compares three records:
// the calls logged by the library, the messages collected by the fixture, and the shell's own
// state. SetUp names the log file, clears the switches for failing calls and replaces the
// library's name in the player's strings. All of that has to be in place before Start, which binds
// the engine and makes the first calls. A song given to Start is loaded and played only when the
// test lets the event loop run, and settings reach the disk only at the end.
class StartupTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    log_ = PathOf("calls.log");
    setenv("STANDIN_LOG", log_.c_str(), 1);
    // Values inherited from the surrounding environment would change the engine's answers.
    for (const char* name : {"STANDIN_OPEN_RESULT", "STANDIN_DEVICE_FLAGS",
                             "STANDIN_DEVICE_FLAGS_RESULT", "STANDIN_LOAD_RESULT"}) {
      unsetenv(name);
    }
    UseLibrary(STANDIN_WINDOW_ENGINE);
  }
  void TearDown() override {
    // The replaced strings hold a pointer into library_, so the built-in ones come back before the
    // fixture is destroyed.
    player::RestorePlayerStrings();
    unsetenv("STANDIN_LOG");
    WindowTest::TearDown();
  }

  // The engine library is loaded from `path`.
  void UseLibrary(const std::string& path) {
    // The path is stored first because the new entry keeps library_.c_str(). Another call may
    // invalidate that pointer, so the list is then built anew; between calls library_ must not
    // change.
    library_ = path;
    strings_.clear();
    for (const player::PlayerString& s : player::BuiltInPlayerStrings()) {
      strings_.push_back(
          s.id == player::STR_ENGINE_LIBRARY ? player::PlayerString{s.id, library_.c_str()} : s);
    }
    player::SetPlayerStrings(strings_);
  }

  // Gives all calls since the log was last removed; reading does not use them up. Without a log
  // file, as when no engine was loaded, the list is empty.
  std::vector<std::string> Calls() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  std::string log_;
  std::string library_;
  std::vector<player::PlayerString> strings_;
};

TEST_F(StartupTest, OpensTheEngineAppliesSettingsThenLoadsAndPlaysOnceShown) {
  WriteFile("Taktor.ini", "[TaktorExDefault]\nMMEPlayTimePeriod=200\n");
  WriteFile("song.rcp", "stand-in song");
  PlayerShell shell;
  // Start gives no value when the player goes on running, and 0 in each failing case tested
  // further down.
  ASSERT_FALSE(shell.Start({PathOf("song.rcp")}).has_value());
  EXPECT_TRUE(messages_.empty());

  // The period above the engine's longest (50) is clamped; the S-MPU one is the engine's own.
  const std::vector<std::string> startup = {
      "Open 1",          "GetWord 2010", "OutGetNumDevs",   "OutGetDevCaps 34", "GetLong 4030",
      "SetWord 2030 50", "GetWord 2031", "SetWord 2031 20", "SetLong 4020 0"};
  EXPECT_EQ(Calls(), startup);
  EXPECT_TRUE(shell.Window()->isVisible());
  // The spin waits disabled at 8..250, 120, until a song is loaded.
  EXPECT_FALSE(Toolbar(shell.State().panels)->TempoSpin()->isEnabled());
  EXPECT_EQ(Toolbar(shell.State().panels)->TempoSpin()->Range(), RangeWord({8, 250}));
  EXPECT_EQ(Toolbar(shell.State().panels)->TempoSpin()->Value(), 120);
  EXPECT_EQ(shell.State().player.ContinueQueue, 1);
  EXPECT_EQ(shell.State().player.ExitAfterQueue, 1);

  // The load and the play were posted: they run in the event loop, after the window is shown.
  QCoreApplication::processEvents();
  std::vector<std::string> calls = Calls();
  // Stops the test here if nothing was added, because the next line reads the first entry after
  // the start-up calls.
  ASSERT_GT(calls.size(), startup.size());
  EXPECT_EQ(calls[startup.size()], "Load");
  // The log prints the first port as an unsigned 16-bit number, so 65535 stands for the port value
  // -1.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Play 2 65535"), calls.end())
      << "both ports on the MIDI Mapper, as nothing names a device";
  EXPECT_EQ(shell.State().player.SongLoaded, 1);
  EXPECT_EQ(shell.Window()->windowTitle().toStdString(), "Taktor - " + PathOf("song.rcp"));
  // A song of tempo 120 gives the spin 90..150.
  EXPECT_TRUE(Toolbar(shell.State().panels)->TempoSpin()->isEnabled());
  EXPECT_EQ(Toolbar(shell.State().panels)->TempoSpin()->Range(), RangeWord({90, 150}));
  EXPECT_EQ(TitleStrip(shell.State().panels)->Line()->Text().toStdString(), "Stand-in title");
  EXPECT_EQ(shell.Shutdown(), 0);
  // Closing has to be the last thing the engine hears; any logged call after it would fail here.
  EXPECT_EQ(Calls().back(), "Close");
  EXPECT_TRUE(Exists("Taktor.ini"));
}

TEST_F(StartupTest, WithoutSongsNothingLoadsAndTheSpinWaitsDisabled) {
  PlayerShell shell;
  ASSERT_FALSE(shell.Start({}).has_value());
  QCoreApplication::processEvents();
  for (const std::string& call : Calls()) {
    EXPECT_NE(call, "Load");
  }
  EXPECT_EQ(shell.State().player.SongLoaded, 0);
  // The test above, started with a song, expects 1 at this place.
  EXPECT_EQ(shell.State().player.ExitAfterQueue, 0);
  EXPECT_FALSE(Toolbar(shell.State().panels)->TempoSpin()->isEnabled());
  EXPECT_EQ(Toolbar(shell.State().panels)->TempoSpin()->Value(), 120);
  EXPECT_EQ(shell.Window()->windowTitle().toStdString(), "Taktor");
  // Playing needs a loaded song, while the repeat setting can be changed without one.
  EXPECT_FALSE(shell.Window()->Menu().Item(IDM_PLAY)->isEnabled());
  EXPECT_TRUE(shell.Window()->Menu().Item(IDM_AUTO_REPEAT)->isEnabled());
}

// Turns a code page 932 text into the UTF-8 in which messages are compared. The text must be
// non-null and end in a zero, as strlen measures it.
std::string Decoded(const char* text) {
  return player::Cp932ToUtf8(text, std::strlen(text));
}

struct FailureRow {
  const char* name;
  const char* library;  // nullptr: the stand-in; "missing": a file that is not there
  // Set just before the row's start and removed after it, so that no switch reaches the next row.
  std::vector<std::pair<const char*, const char*>> env;
  std::string text;  // "" = start-up goes on
  bool owned;        // the message has the main window as its owner
  // Whether Close is the last logged call. An engine that refused to open is not closed, but one
  // that opened and then showed no device is.
  bool closesEngine;
};

TEST_F(StartupTest, EachFailingStepTellsTheUserAndEndsWithoutWritingSettings) {
  const FailureRow rows[] = {
      {"library missing", "missing", {}, Decoded(player::kLoadErrorTexts[2]), false, false},
      {"no version export", STANDIN_NOVERSION, {}, player::kMsgEngineNotBound, false, false},
      {"engine in use",
       nullptr,
       {{"STANDIN_OPEN_RESULT", "30000"}},
       "'TaktorEx.dll' Already in Use.",
       true,
       false},
      {"no MIDI device",
       nullptr,
       {{"STANDIN_DEVICE_FLAGS", "0"}},
       "Can't Find MIDI Device",
       true,
       true},
      {"device flags unreadable",
       nullptr,
       {{"STANDIN_DEVICE_FLAGS", "0"}, {"STANDIN_DEVICE_FLAGS_RESULT", "30003"}},
       "",
       false,
       false},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    messages_.clear();
    std::remove(log_.c_str());
    const std::string missing = PathOf("libTaktorEx.so");
    // The name is compared through std::string, since == between two C strings would compare
    // addresses.
    UseLibrary(row.library == nullptr                  ? STANDIN_WINDOW_ENGINE
               : std::string(row.library) == "missing" ? missing
                                                       : row.library);
    for (const auto& [name, value] : row.env) {
      setenv(name, value, 1);
    }
    {
      // The inner block destroys the shell before the settings file is looked for. Shutdown is not
      // called here, so in the row where start-up goes on the file has to be there once the shell
      // is gone.
      PlayerShell shell;
      const std::optional<int> ended = shell.Start({});
      // Only the unreadable flags take this branch. The flags are 0 there as well, but the read
      // itself returns 30003, so a zero means "no device" only if reading it succeeded.
      if (row.text.empty()) {
        EXPECT_FALSE(ended.has_value());
        EXPECT_TRUE(messages_.empty());
      } else {
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, 0);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, row.text);
        EXPECT_EQ(messages_[0].caption, "Taktor");
        EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
        EXPECT_EQ(messages_[0].owned, row.owned);
        EXPECT_EQ(shell.Window(), nullptr);
        // After a failed start neither a window nor a loaded library may be left behind.
        EXPECT_EQ(shell.State().player.engineLibrary, nullptr);
        const std::vector<std::string> calls = Calls();
        // The test for an empty list comes first because back() needs at least one entry, and a
        // library that never loaded has logged nothing.
        EXPECT_EQ(!calls.empty() && calls.back() == "Close", row.closesEngine);
      }
    }
    EXPECT_EQ(Exists("Taktor.ini"), row.text.empty()) << "settings are written only at the end";
    // The file written by one row would otherwise spoil the check of the next.
    std::remove(PathOf("Taktor.ini").c_str());
    for (const auto& [name, value] : row.env) {
      unsetenv(name);
    }
  }
}

}  // namespace
}  // namespace taktor::window::testing

namespace taktor::window::testing {
namespace {

TEST_F(StartupTest, AnOlderEngineBringsTheVersionWarningUntilItIsSilenced) {
  // The unticked round has to come first: once silenced, the warning would not appear in a later
  // round.
  for (bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "box ticked" : "box not ticked");
    UseLibrary(STANDIN_V0031);
    messages_.clear();
    std::vector<std::string> shown;
    QTimer watcher;
    // The dialog blocks inside Start, so a repeating timer answers it from the dialog's own event
    // loop. Ticks without an open version dialog do nothing, and each dialog found is recorded
    // once and closed.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<VersionCheckDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        return;
      }
      shown.push_back(dialog->EngineText()->text().toStdString() + " / " +
                      dialog->RequiredText()->text().toStdString());
      if (tick) {
        dialog->NoMoreWarning()->setChecked(true);
      }
      // The same results as in the dialog's own test: 1 for OK with the box ticked, 0 without.
      dialog->done(tick ? 1 : 0);
    });
    watcher.start(5);
    PlayerShell shell;
    // This stand-in's TaktorOpen fails, so start-up ends there, after the binding.
    EXPECT_TRUE(shell.Start({}).has_value());
    watcher.stop();
    const std::string versions = "DLL API Version  0.49 / Less Than Require API Version  0.50";
    // The two device-list functions share one key: ticked, the second warning is not shown.
    EXPECT_EQ(shown, std::vector<std::string>(tick ? 1 : 2, versions));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "'TaktorEx.dll' Already in Use.") << "bound with the fallbacks";
  }
  // A new shell with the same old engine: the choice made in the ticked round has to outlast the
  // shell that asked.
  PlayerShell again;
  std::vector<std::string> shownAgain;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<VersionCheckDialog*>(QApplication::activeModalWidget())) {
      shownAgain.push_back("shown");
      // Closes a warning that should not have come, so the test then fails instead of hanging in
      // Start.
      dialog->done(0);
    }
  });
  watcher.start(5);
  again.Start({});
  EXPECT_TRUE(shownAgain.empty()) << "silenced for this version combination";
}

}  // namespace
}  // namespace taktor::window::testing

namespace taktor::window::testing {
namespace {

TEST_F(StartupTest, MinimisedTheCaptionNamesOnlyTheFileAndTheCloseBoxClosesTheEngineFirst) {
  WriteFile("Song One.rcp", "stand-in song");
  PlayerShell shell;
  ASSERT_FALSE(shell.Start({PathOf("Song One.rcp")}).has_value());
  QCoreApplication::processEvents();
  MainWindow* window = shell.Window();
  ASSERT_EQ(window->windowTitle().toStdString(), "Taktor - " + PathOf("Song One.rcp"));
  window->showMinimized();
  // The caption is read only after the change of window state has had its turn in the event loop.
  QCoreApplication::processEvents();
  EXPECT_EQ(window->windowTitle().toStdString(), "Taktor - Song One.rcp");
  window->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->windowTitle().toStdString(), "Taktor - " + PathOf("Song One.rcp"));

  window->close();
  EXPECT_TRUE(window->QuitRequested());
  EXPECT_EQ(Calls().back(), "Close") << "the engine is closed before the window goes";
  // Closing the window ends the engine but writes no settings; that is left to Shutdown, so the
  // file is checked both before and after it.
  EXPECT_FALSE(Exists("Taktor.ini"));
  EXPECT_EQ(shell.Shutdown(), 0);
  EXPECT_TRUE(Exists("Taktor.ini"));
}

}  // namespace
}  // namespace taktor::window::testing
