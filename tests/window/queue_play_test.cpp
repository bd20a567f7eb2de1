// The main window's song commands with the real engine on a manual clock: a command-line queue
// plays to its end and ends the program, Stop keeps it open, Song Rewind and Song Skip pick
// their songs, the queue's song-end rule for songs the user queued, and dropped files.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/bitmap_button.h"
#include "player/window/controls/spin.h"
#include "player/window/panels/cell_text_field.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/song_memo.h"
#include "player/window/panels/status_bar.h"
#include "player/window/panels/title_bar.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/main_menu.h"
#include "tests/window/engine_window_fixture.h"

namespace taktor::window::testing {
namespace {

// Adds nothing to the base fixture; it gives these tests their suite name.
class QueuePlayTest : public EngineWindowTest {};

TEST_F(QueuePlayTest, TwoSongsOfTheCommandLinePlayOneAfterTheOtherThenTheProgramEnds) {
  // Both switches are off, so it is the command line's run alone that carries playing on to the
  // second song.
  Settings(/*autoPlay=*/false, /*autoRepeat=*/false);
  const std::string first = Song("first", 60, 3);
  const std::string second = Song("second", 72, 2);
  Start({first, second});
  EXPECT_EQ(LoadedSong(), "first");
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
  ASSERT_TRUE(RunUntil([&] { return LoadedSong() == "second"; }, 5000));
  EXPECT_EQ(PlayState(), PLAY_RUNNING) << "the next song starts by itself";
  ASSERT_TRUE(RunUntil([&] { return shell_->Window()->QuitRequested(); }, 5000));
  EXPECT_FALSE(shell_->Window()->isVisible());
  EXPECT_EQ(shell_->Shutdown(), 0);
  // Three notes on key 60 and then two on 72, as the songs were built: nothing cut short, repeated
  // or played out of order.
  EXPECT_EQ(RecordedKeys(), (std::vector<uint8_t>{60, 60, 60, 72, 72}));
  EXPECT_TRUE(Exists("Taktor.ini"));
}

TEST_F(QueuePlayTest, StopKeepsTheProgramOpenAndPlayStartsTheSongAgain) {
  Settings(/*autoPlay=*/false, /*autoRepeat=*/false);
  Start({Song("first", 60, 4), Song("second", 72, 2)});
  Run(300);
  Command(IDM_STOP);
  EXPECT_EQ(PlayState(), PLAY_STOPPED);
  // Stop clears both marks of the command line's run: the one that leads on to the next song and
  // the one that ends the program after the last.
  EXPECT_EQ(State().player.ContinueQueue, 0);
  EXPECT_EQ(State().player.ExitAfterQueue, 0);
  EXPECT_EQ(LoadedSong(), "first");
  // Long enough for a queue that was still running to move on, so a quit or a second song would
  // show by now.
  Run(3000);
  EXPECT_FALSE(shell_->Window()->QuitRequested());
  EXPECT_FALSE(shell_->Window()->RefreshTimerActive()) << "nothing to refresh while stopped";

  Command(IDM_PLAY);
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
  // 300 ms had been played before Stop; a song that was merely resumed would stand well above this
  // limit.
  EXPECT_LT(ElapsedMs(), 100u) << "from the beginning";
  EXPECT_TRUE(shell_->Window()->RefreshTimerActive());
  ASSERT_TRUE(RunUntil([&] { return PlayState() == PLAY_STOPPED; }, 5000));
  // Time for a wrongly continued queue to load the second song before the check.
  Run(500);
  EXPECT_EQ(LoadedSong(), "first") << "without Auto Play the next song does not follow";
  EXPECT_FALSE(shell_->Window()->QuitRequested());
}

TEST_F(QueuePlayTest, PauseHoldsTheSongAndPlayGoesOn) {
  Settings(false, false);
  Start({Song("first", 60, 8)});
  Run(400);
  Command(IDM_PAUSE);
  EXPECT_EQ(PlayState(), PLAY_PAUSED);
  EXPECT_EQ(Toolbar(State().panels)->Button(ID_BUTTON_PAUSE)->State(), BTN_STATE_DOWN);
  EXPECT_EQ(Toolbar(State().panels)->Button(ID_BUTTON_PLAY)->State(), BTN_STATE_UP);
  EXPECT_FALSE(shell_->Window()->RefreshTimerActive());
  // The song's time must stand still while the clock runs on for a second.
  const uint32_t held = ElapsedMs();
  Run(1000);
  EXPECT_EQ(ElapsedMs(), held);
  Command(IDM_PLAY);
  EXPECT_EQ(PlayState(), PLAY_RUNNING);
  Run(100);
  // A restart would show at most the 100 ms just run, which is less than the time held from the
  // 400 ms played before the pause.
  EXPECT_GT(ElapsedMs(), held) << "Play goes on from where the song was paused";
  EXPECT_EQ(Toolbar(State().panels)->Button(ID_BUTTON_PLAY)->State(), BTN_STATE_DOWN);
  EXPECT_EQ(Toolbar(State().panels)->Button(ID_BUTTON_PAUSE)->State(), BTN_STATE_UP);
}

// One row of the rewind and skip table. The rows share one session, so each begins with the song
// the row before left playing from its start.
struct QueueStep {
  const char* what;
  uint16_t command;  // 0: only let time pass
  uint32_t afterMs;  // time played before the command
  const char* song;  // the song loaded afterwards
  bool reloads;      // the song is loaded anew (not only restarted)
};

TEST_F(QueuePlayTest, RewindAndSkipPickTheirSongs) {
  Settings(false, false);
  // Twenty notes have to outlast the longest wait in the table, 2500 ms, or the queue would move
  // on by itself.
  Start({Song("one", 60, 20), Song("two", 62, 20), Song("three", 64, 20)});
  // The dividing line for rewind is two seconds of song time: before it the previous song is
  // loaded, from it on the current one starts again. Followed through, the songs go one, two, one,
  // three, three, one, one.
  const QueueStep steps[] = {
      {"skip to the second", IDM_SKIP, 500, "two", true},
      {"rewind 1.5 s in goes back", IDM_REWIND, 1500, "one", true},
      {"rewind at the first wraps to the last", IDM_REWIND, 500, "three", true},
      {"rewind after 2 s restarts the song", IDM_REWIND, 2500, "three", false},
      {"skip at the last goes to the first", CMD_SKIP, 500, "one", true},
      {"the toolbar's rewind is the menu's", CMD_REWIND, 2200, "one", false},
  };
  for (const QueueStep& step : steps) {
    SCOPED_TRACE(step.what);
    Run(step.afterMs);
    // The song's time starts after the reset messages that open every play.
    ASSERT_EQ(ElapsedMs() >= 2000, step.afterMs >= 2000);
    const int loads = Loads();
    Command(step.command);
    EXPECT_EQ(LoadedSong(), step.song);
    // The name alone cannot tell a restart from a fresh load: "three" stays "three" either way,
    // and just the load count differs.
    EXPECT_EQ(Loads(), loads + (step.reloads ? 1 : 0));
    EXPECT_EQ(TitleStrip(State().panels)->Line()->Text().toStdString(), step.song);
    EXPECT_EQ(PlayState(), PLAY_RUNNING);
    EXPECT_LT(ElapsedMs(), 100u);
    EXPECT_EQ(State().player.ExitAfterQueue, 1) << "rewind and skip keep the command line's run";
  }
}

TEST_F(QueuePlayTest, AtTheEndOfAQueueOfDroppedSongsTheFirstLoadsAndPlaysOnlyWithRepeat) {
  for (bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "Auto Repeat on" : "Auto Repeat off");
    Settings(/*autoPlay=*/true, repeat);
    // Started without songs, so there is no command-line run and the queue comes from the drop
    // alone.
    Start({});
    Drop(shell_->Window(), {Song("one", 60, 1), Song("two", 62, 1), Song("three", 64, 1)});
    EXPECT_EQ(LoadedSong(), "one") << "a drop while nothing is loaded loads the first";
    EXPECT_EQ(PlayState(), PLAY_RUNNING) << "with Auto Play it plays";
    // The wait for the third song has to come first. "one" is loaded from the start, so the next
    // wait would otherwise be met at once.
    ASSERT_TRUE(RunUntil([&] { return LoadedSong() == "three"; }, 3000));
    ASSERT_TRUE(RunUntil([&] { return LoadedSong() == "one"; }, 3000));
    // The first song comes back in both rounds; Auto Repeat decides just whether it plays.
    EXPECT_EQ(PlayState(), repeat ? PLAY_RUNNING : PLAY_STOPPED);
    Run(1000);
    EXPECT_FALSE(shell_->Window()->QuitRequested()) << "a queue of the user never ends the program";
    // Ends this round's program, so that the next round starts a new one with its own settings.
    shell_.reset();
  }
}

TEST_F(QueuePlayTest, ASongTheEngineRefusesLeavesNoSongShown) {
  Settings(true, false);
  Start({});
  // A good song first, so that the index buttons are enabled.
  Drop(shell_->Window(), {Song("good", 60, 1)});
  ASSERT_EQ(LoadedSong(), "good");
  // Kept as the whole state word, so that the comparison at the end notices a change in any bit,
  // not just the disabled one.
  const uint16_t indexNext = Toolbar(State().panels)->Button(ID_BUTTON_INDEXNEXT)->State();
  ASSERT_FALSE(indexNext & BTN_STATE_DISABLED);
  Command(IDM_STOP);
  WriteFile("bogus.rcp", "not a song");
  // The path is a temporary string that lives to the end of this statement, so the command must be
  // finished with the pointer when SendCommand returns.
  SendCommand(shell_->Window(), CMD_LOAD_SONG, CommandArg(PathOf("bogus.rcp").c_str()));
  EXPECT_EQ(State().player.SongLoaded, 0);
  EXPECT_EQ(shell_->Window()->windowTitle().toStdString(), "Taktor");
  EXPECT_TRUE(messages_.empty()) << "a refused load shows no message";
  EXPECT_FALSE(shell_->Window()->Menu().Item(IDM_PLAY)->isEnabled());
  EXPECT_TRUE(TitleStrip(State().panels)->Line()->Text().isEmpty());
  for (uint16_t id : {ID_BUTTON_STOP, ID_BUTTON_PLAY, ID_BUTTON_PAUSE}) {
    // Tests the one bit, since a disabled button may carry other state bits as well.
    EXPECT_TRUE(Toolbar(State().panels)->Button(id)->State() & BTN_STATE_DISABLED) << id;
  }
  EXPECT_EQ(Toolbar(State().panels)->Button(ID_BUTTON_INDEXNEXT)->State(), indexNext)
      << "the index buttons stay";
}

}  // namespace
}  // namespace taktor::window::testing

namespace taktor::window::testing {
namespace {

TEST_F(QueuePlayTest, TheTempoSpinSetsTheSongsTempoWithinAQuarterOfIt) {
  Settings(false, false);
  test::SongBuilder song;
  song.Title("tempo").Timebase(48).Tempo(120);
  song.Track(0).Events({test::Note(60, 200, 100, 100), test::Note(62, 200, 100, 100)});
  const std::string path = PathOf("tempo.rcp");
  {
    const std::vector<uint8_t> bytes = song.Build();
    // The stream is a temporary too: it closes at the end of the statement, and the file is
    // complete before Start loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Start({path});
  Spin* spin = Toolbar(State().panels)->TempoSpin();
  ASSERT_TRUE(spin->isEnabled());
  // A quarter of 120 is 30, which gives 120 - 30 = 90 and 120 + 30 = 150.
  EXPECT_EQ(spin->Range(), RangeWord({90, 150}));
  // Asks the engine for its tempo, so the test sees whether a step arrived there and not just in
  // the spin.
  const auto songTempo = [this] {
    uint16_t tempo = 0;
    State().engine.TaktorGetWord(State().player.instance, PROP_SONG_TEMPO, &tempo);
    return tempo;
  };
  // Points near the top and bottom edges: the upper half of the spin steps up, the lower half
  // down.
  const QPoint upper(spin->width() / 2, 2);
  const QPoint lower(spin->width() / 2, spin->height() - 3);
  QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, upper);
  EXPECT_EQ(spin->Value(), 121);
  EXPECT_EQ(songTempo(), 121);
  EXPECT_EQ(Toolbar(State().panels)->TempoField()->Text().toStdString(), "121 / 121");
  // From 121 three steps down give 118.
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, lower);
  }
  EXPECT_EQ(songTempo(), 118);
  // At the limit a step up would ask for 151, which the range does not allow.
  spin->SetValue(150);
  QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, upper);
  EXPECT_EQ(spin->Value(), 150) << "the top of the range holds";
  EXPECT_EQ(songTempo(), 150) << "the notification before the step already set the value";
}

}  // namespace
}  // namespace taktor::window::testing

namespace taktor::window::testing {
namespace {

TEST_F(QueuePlayTest, APortThatCannotOpenStopsThePlayWithTheDevicesReason) {
  Settings(false, false);
  // Points the recorder device at a folder that does not exist, so opening the port fails. It has
  // to be set before Start, which begins to play at once.
  setenv("TAKTOR_RECORD_OUT", PathOf("no/such/folder/recording.mid").c_str(), 1);
  Start({Song("first", 60, 4), Song("second", 62, 4)});
  // One message for two songs: the failed port ends the run instead of trying the second song as
  // well.
  ASSERT_EQ(messages_.size(), 1u);
  const SeenMessage& message = messages_[0];
  // Searching backwards from position 0 can match only there, so this is a test for how the text
  // begins.
  EXPECT_EQ(message.text.rfind("MIDI Out-Port Open Error.\n       Can't Play", 0), 0u)
      << message.text;
  EXPECT_NE(message.text.find("MIDI Recorder"), std::string::npos)
      << "the device's own reason follows: " << message.text;
  EXPECT_EQ(message.icon, QMessageBox::Information);
  EXPECT_TRUE(message.owned);
  // Then Stop: the song stays loaded, the command line's run is over, the program stays.
  EXPECT_EQ(PlayState(), PLAY_STOPPED);
  EXPECT_EQ(LoadedSong(), "first");
  EXPECT_EQ(State().player.ExitAfterQueue, 0);
  Run(3000);
  EXPECT_FALSE(shell_->Window()->QuitRequested());
}

}  // namespace
}  // namespace taktor::window::testing

namespace taktor::window::testing {
namespace {

TEST_F(QueuePlayTest, TheSongMemoWindowOpensWithItsSwitchAndClosingItKeepsTheSwitch) {
  Settings(false, false);
  // Appended, so what the file already holds is kept. 0xC007 contains the bit 0x4000, the switch
  // for the memo window.
  std::ofstream(PathOf("Taktor.ini"), std::ios::app) << "[Display]\nSwitches=0xC007\n";
  Start({Song("first", 60, 4)});
  auto* memo = qobject_cast<SongMemo*>(shell_->Window()->SongMemoWindow());
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isVisible());
  EXPECT_TRUE(memo->ShowsMemo()) << "told after the load";
  memo->close();
  QCoreApplication::processEvents();
  // Qt's processEvents does not carry out deletions requested with deleteLater, so they are sent
  // explicitly here; until then the closed window could still be found.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell_->Window()->SongMemoWindow(), nullptr);
  EXPECT_TRUE(State().settings.displaySwitches & 0x4000) << "it opens again at the next start";
}

}  // namespace
}  // namespace taktor::window::testing

namespace taktor::window::testing {
namespace {

TEST_F(QueuePlayTest, WhilePlayingTheRefreshTimerShowsTheEnginesSecondAndStopsWithTheSong) {
  Settings(false, false);
  Start({Song("first", 60, 12)});
  EXPECT_TRUE(shell_->Window()->RefreshTimerActive());
  EXPECT_LE(kRefreshIntervalMs, 50);
  CellTextField* time = StatusStrip(State().panels)->TimeField();
  EXPECT_EQ(time->Text().toStdString(), " 0:00- 0:03");
  // The engine's clock moves on; the window's timer (on real time) shows the new second.
  time_.Advance(1100);
  // Up to 400 waits of 5 ms, two seconds of real time, and done as soon as the text changes. With
  // a refresh interval of 50 ms or less that leaves room for many ticks.
  for (int i = 0; i < 400 && time->Text().toStdString() != " 0:01- 0:03"; ++i) {
    QTest::qWait(5);
  }
  EXPECT_EQ(time->Text().toStdString(), " 0:01- 0:03");
  ASSERT_TRUE(RunUntil([&] { return PlayState() == PLAY_STOPPED; }, 5000));
  // The timer may outlast the song by a moment, so its stop is waited for instead of checked at
  // once.
  ASSERT_TRUE(RunUntil([&] { return !shell_->Window()->RefreshTimerActive(); }, 500))
      << "no refresh while nothing plays";
}

}  // namespace
}  // namespace taktor::window::testing
