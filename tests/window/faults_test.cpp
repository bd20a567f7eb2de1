// What a new user meets: songs that cannot be loaded are told and passed over, port B opens only
// for songs that use it, the greyed Open button, the measure after Stop, a saved place off every
// screen, the grey log window and the stop signals.
#include <gtest/gtest.h>
#include <signal.h>

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <fstream>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/bitmap_button.h"
#include "player/window/controls/window_look.h"
#include "player/window/panels/cell_text_field.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/status_bar.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/about_box.h"
#include "player/window/shell/device_log.h"
#include "player/window/shell/main_menu.h"
#include "player/window/shell/stop_signals.h"
#include "tests/window/engine_window_fixture.h"

namespace taktor::window::testing {
namespace {

class FaultsTest : public EngineWindowTest {
 protected:
  std::string RestText() const {
    return StatusStrip(State().panels)->Field(ID_REST_FIELD)->Text().toStdString();
  }
  void WriteSong(const std::string& name, const test::SongBuilder& song) const {
    const std::vector<uint8_t> bytes = song.Build();
    std::ofstream(PathOf(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : DeviceLog::Instance().Lines()) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

enum class Bad { kMissing, kCorrupt, kTruncated };

// A bad song first, in the middle or last of a command-line queue: its reason is shown and
// logged, no message box stops the run, the good songs play and the run ends by itself.
TEST_F(FaultsTest, ABadSongIsToldAndTheQueueGoesOn) {
  struct Case {
    Bad bad;
    int at;  // its place among three songs
    const char* reason;
  };
  const Case cases[] = {{Bad::kMissing, 0, "bad.rcp: cannot open the file: No such file"},
                        {Bad::kCorrupt, 1, "bad.rcp: not an RCP song file"},
                        {Bad::kTruncated, 0, "bad.rcp: truncated or unreadable file"},
                        {Bad::kCorrupt, 2, "bad.rcp: not an RCP song file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason + std::string(" at ") + std::to_string(c.at));
    Settings(false, false);
    recording_ = PathOf("recording-" + std::to_string(&c - cases) + ".mid");
    setenv("TAKTOR_RECORD_OUT", recording_.c_str(), 1);
    DeviceLog::Instance().Clear();
    messages_.clear();
    std::vector<std::string> songs = {Song("one", 60, 2), Song("two", 64, 2)};
    const std::string bad = PathOf("bad.rcp");
    std::filesystem::remove(bad);
    if (c.bad == Bad::kCorrupt) {
      WriteFile("bad.rcp", std::string(2000, 'x'));
    }
    if (c.bad == Bad::kTruncated) {
      std::filesystem::copy_file(songs[0], bad);
      std::filesystem::resize_file(bad, std::filesystem::file_size(bad) - 40);
    }
    songs.insert(songs.begin() + c.at, bad);
    Start(songs);
    ASSERT_TRUE(RunUntil([&] { return shell_->Window()->QuitRequested(); }, 8000))
        << "the command line's run ends by itself";
    EXPECT_EQ(RestText().rfind(c.reason, 0), 0u) << RestText();
    EXPECT_TRUE(Logged(c.reason));
    EXPECT_TRUE(messages_.empty()) << "a song the user did not choose by hand: no box";
    shell_->Shutdown();
    EXPECT_EQ(RecordedKeys(), (std::vector<uint8_t>{60, 60, 64, 64}));
    shell_.reset();
  }
}

// Dropped by hand, a bad song is also told in a message box; the next dropped song plays, and
// Skip and Rewind stay within reach.
TEST_F(FaultsTest, ABadSongChosenByHandIsToldInAMessageBox) {
  Settings(true, false);
  Start({});
  WriteFile("bogus.rcp", "not a song");
  Drop(shell_->Window(), {PathOf("bogus.rcp"), Song("good", 60, 4)});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "bogus.rcp: not an RCP song file");
  EXPECT_TRUE(messages_[0].owned);
  ASSERT_TRUE(RunUntil([&] { return LoadedSong() == "good"; }, 1000));
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
  EXPECT_EQ(RestText(), "bogus.rcp: not an RCP song file")
      << "the reason stays while the next plays";
  Command(IDM_STOP);
  EXPECT_TRUE(RestText().empty()) << "Stop clears it";
  EXPECT_TRUE(shell_->Window()->Menu().Item(IDM_SKIP)->isEnabled());
}

// Without Auto Play nothing follows a bad song by itself, but Song Skip (menu and toolbar) stays
// within reach of the queue's good songs.
TEST_F(FaultsTest, AfterABadSongSkipReachesTheQueue) {
  Settings(false, false);
  Start({});
  WriteFile("bogus.rcp", "not a song");
  Drop(shell_->Window(), {PathOf("bogus.rcp"), Song("good", 60, 4)});
  Run(50);
  EXPECT_EQ(LoadedSong(), "");
  EXPECT_TRUE(shell_->Window()->Menu().Item(IDM_SKIP)->isEnabled());
  EXPECT_TRUE(shell_->Window()->Menu().Item(IDM_REWIND)->isEnabled());
  for (uint16_t id : {ID_BUTTON_INDEXREV, ID_BUTTON_INDEXNEXT}) {
    EXPECT_FALSE(Toolbar(State().panels)->Button(id)->State() & BTN_STATE_DISABLED) << id;
  }
  Command(IDM_SKIP);
  EXPECT_EQ(LoadedSong(), "good");
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
}

// Port B opens only for a song with a track on it.
TEST_F(FaultsTest, PortBOpensOnlyForASongThatUsesIt) {
  Settings(false, false);
  test::SongBuilder portB;
  portB.Title("b").Timebase(240).Tempo(250);
  portB.Track(0).Channel(0x00).Events({test::Note(60, 250, 200, 100)});
  portB.Track(1).Channel(0x11).Events({test::Note(62, 250, 200, 100)});
  WriteSong("b.rcp", portB);
  Start({Song("a", 60, 1), PathOf("b.rcp")});
  ASSERT_TRUE(RunUntil([&] { return shell_->Window()->QuitRequested(); }, 5000));
  EXPECT_EQ(PlayPortCounts(), (std::vector<int16_t>{1, 2}));
}

TEST_F(FaultsTest, TheOpenButtonLooksAndIsGreyedUntilItsDialogExists) {
  Settings(false, false);
  Start({});
  const bool greyed =
      Toolbar(State().panels)->Button(ID_BUTTON_MULTISONG)->State() & BTN_STATE_DISABLED;
  EXPECT_EQ(greyed, !kOpenDialogBuilt);
  EXPECT_EQ(shell_->Window()->Menu().Item(IDM_OPEN)->isEnabled(), kOpenDialogBuilt);
  EXPECT_EQ(shell_->Window()->Menu().Item(IDM_MIDI_PORT)->isEnabled(), kPortDialogBuilt);
}

TEST_F(FaultsTest, AfterStopTheMeasureStandsAtTheStartBesideTheZeroTime) {
  Settings(false, false);
  test::SongBuilder song;
  song.Title("measures").Timebase(240).Tempo(250);
  std::vector<test::Event> events;
  for (int m = 0; m < 6; ++m) {
    for (int beat = 0; beat < 4; ++beat) {
      events.push_back(test::Note(60, 240, 200, 100));
    }
    events.push_back(test::MeasureEnd());
  }
  song.Track(0).Events(events);
  WriteSong("measures.rcp", song);
  Start({PathOf("measures.rcp")});
  MainWindow* window = shell_->Window();
  ASSERT_TRUE(RunUntil(
      [&] {
        window->RefreshTimeDisplay();
        return StatusStrip(State().panels)->Field(ID_MEASURE_FIELD)->Text() == "    3";
      },
      5000));
  Command(IDM_STOP);
  window->RefreshTimeDisplay();
  EXPECT_EQ(StatusStrip(State().panels)->TimeField()->Text().toStdString().substr(0, 5), " 0:00");
  EXPECT_EQ(StatusStrip(State().panels)->Field(ID_MEASURE_FIELD)->Text().toStdString(), "    1");
}

// An endless song: the strip shows the pass heard beside the measure, from the second on.
TEST_F(FaultsTest, AnEndlessSongShowsItsPass) {
  Settings(false, false);
  // Looping for ever, not for the window's two passes, so that a third pass comes.
  std::ofstream(PathOf("Taktor.ini"), std::ios::app) << "EndlessLoopPasses=0\n";
  test::SongBuilder song;
  song.Title("endless").Timebase(240).Tempo(250);  // a pass of 500 ms
  song.Track(0).Events({test::LoopStart(), test::Note(60, 250, 200, 100),
                        test::Note(62, 250, 200, 100), test::LoopEnd(0)});
  WriteSong("endless.rcp", song);
  Start({PathOf("endless.rcp")});
  MainWindow* window = shell_->Window();
  CellTextField* pass = StatusStrip(State().panels)->Field(ID_EMPTY_FIELD);
  window->RefreshTimeDisplay();
  EXPECT_TRUE(pass->Text().isEmpty()) << "the first pass";
  for (const char* shown : {"\x81\x7E"
                            "2",
                            "\x81\x7E"
                            "3"}) {
    EXPECT_TRUE(RunUntil(
        [&] {
          window->RefreshTimeDisplay();
          return pass->Text() == shown;
        },
        1000))
        << pass->Text().toStdString();
  }
  Command(IDM_STOP);
  window->RefreshTimeDisplay();
  EXPECT_TRUE(pass->Text().isEmpty()) << "stopped";
}

TEST_F(FaultsTest, APlaceSavedOffEveryScreenIsBroughtOntoOne) {
  Settings(false, false);
  std::ofstream(PathOf("Taktor.ini"), std::ios::app)
      << "[Display]\nMainWinPos=30000,30000,30300,30100\n";
  Start({});
  const QRect frame = shell_->Window()->frameGeometry();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " in "
      << screen.width() << "x" << screen.height();
}

TEST_F(FaultsTest, TheLogWindowIsGreyAsTheOtherDialogs) {
  LogDialog log(nullptr);
  EXPECT_EQ(log.palette().color(QPalette::Window), ButtonFace());
  EXPECT_TRUE(log.autoFillBackground());
}

// The handler only writes to its pipe; the event loop then runs the stop as a command.
TEST_F(FaultsTest, StopSignalsReachTheEventLoop) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    int seen = 0;
    StopSignals stop([&seen](int n) { seen = n; });
    ASSERT_TRUE(stop.Installed());
    ASSERT_EQ(raise(number), 0);
    for (int i = 0; i < 100 && seen == 0; ++i) {
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(seen, number);
  }
}

}  // namespace
}  // namespace taktor::window::testing
