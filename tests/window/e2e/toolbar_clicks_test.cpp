// End to end on a real X server (run under xvfb-run): the built `taktor` plays a song to the
// MIDI Recorder; xdotool clicks the toolbar's Pause, Play and Stop and then ends the program
// from its File menu. The recording shows the song cut short with every note released, and the
// program ends with 0 having written its settings. A screenshot of the playing window is saved
// in the build folder. A song stored as RCP3.0 shows its whole title and its memo lines of 30.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "player/core/player_state.h"
#include "player/window/controls/bitmap_button.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/main_window.h"
#include "tests/window/e2e/x_session.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window {
namespace {

using namespace e2e;

// Where the toolbar's buttons sit inside the main window, from the same window class and panels
// on the same server.
std::map<uint16_t, QPoint> ButtonCentres() {
  WindowState state;
  LoadPanelFont(state.panels, true);
  MainWindow window(state);
  window.CreatePanels();
  window.show();
  QTest::qWait(50);
  std::map<uint16_t, QPoint> centres;
  for (uint16_t id : {ID_BUTTON_STOP, ID_BUTTON_PLAY, ID_BUTTON_PAUSE}) {
    BitmapButton* button = Toolbar(state.panels)->Button(id);
    centres[id] = button->mapTo(&window, button->rect().center());
  }
  LoadPanelFont(state.panels, false);
  return centres;
}

TEST(ToolbarClicks, PausePlayAndStopOnTheRealToolbarThenExit) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::map<uint16_t, QPoint> buttons = ButtonCentres();

  const std::string dir = FreshFolder("[PlayMode]\nAutoPlay=0\n");
  ASSERT_FALSE(dir.empty());
  // Eight notes a second for a minute on one channel.
  test::SongBuilder song;
  song.Title("\x83\x5E\x83\x4E\x83\x67 End to end").Timebase(48).Tempo(120);
  std::vector<test::Event> notes;
  for (int i = 0; i < 480; ++i) {
    notes.push_back(test::Note(60 + i % 12, 12, 10, 100));
  }
  song.Track(0).Events(notes);
  const std::string path = dir + "/e2e.rcp";
  WriteSong(path, song.Build());

  QProcess taktor;
  StartTaktor(taktor, dir, {QString::fromStdString(path)});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor - ");
  ASSERT_FALSE(window.isEmpty()) << "the window shows the song in its caption";
  std::map<std::string, int> geometry = WindowGeometry(window);
  const auto click = [&](uint16_t button) {
    const QPoint at = buttons.at(button) + QPoint(geometry["X"], geometry["Y"]);
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  };
  const auto wait = [](int ms) { QTest::qWait(ms); };

  wait(1500);  // playing
  Screenshot(TAKTOR_BUILD_DIR "/window-e2e.png");
  click(ID_BUTTON_PAUSE);
  wait(2500);  // paused: nothing is sent
  click(ID_BUTTON_PLAY);
  wait(1000);  // playing on from where it paused
  click(ID_BUTTON_STOP);
  wait(500);
  EXPECT_EQ(taktor.state(), QProcess::Running) << "Stop keeps the program open";
  ExitFromTheMenu(window);
  ASSERT_TRUE(taktor.waitForFinished(10000)) << "File, Exit ends the program";
  EXPECT_EQ(taktor.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(taktor.exitCode(), 0);

  test::SmfFile recording;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(dir + "/recording.mid", &recording, &error)) << error;
  int noteOns = 0;
  std::map<int, int> sounding;
  uint32_t lastOn = 0;
  uint32_t longestGap = 0;
  for (const test::SmfEvent& e : recording.tracks.at(1)) {
    if (e.message.size() != 3) {
      continue;
    }
    const int kind = e.message[0] & 0xF0;
    const int note = ((e.message[0] & 0x0F) << 8) | e.message[1];
    if (kind == 0x90 && e.message[2] != 0) {
      if (noteOns > 0) {
        longestGap = std::max(longestGap, e.tick - lastOn);
      }
      lastOn = e.tick;
      ++noteOns;
      ++sounding[note];
    } else if (kind == 0x80 || kind == 0x90) {
      sounding[note] = std::max(0, sounding[note] - 1);
    }
  }
  // About three seconds of a minute's song were played, in two parts around the pause.
  EXPECT_GT(noteOns, 8);
  EXPECT_LT(noteOns, 240) << "Stop cut the song short";
  EXPECT_GT(longestGap, 1500u) << "nothing was played while paused (one tick is 1 ms)";
  for (const auto& [note, count] : sounding) {
    EXPECT_EQ(count, 0) << "note " << note;
  }
  std::ifstream ini(dir + "/Taktor.ini");
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("MainWinPos="), std::string::npos) << "settings written at the end";
  std::filesystem::remove_all(dir);
}

// A song stored as RCP3.0 with a title of 90 bytes and memo lines of 30 characters: the real
// window widens its title line to the whole title and the memo window to 30 characters. A
// screenshot of both is saved in the build folder.
TEST(StoredForms, Rcp3SongShowsItsWholeTitleAndMemoLines) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  PanelState panels;
  LoadPanelFont(panels, true);
  const int cell = panels.cellWidth;
  const int lineHeight = panels.cellHeight;
  LoadPanelFont(panels, false);

  const std::string dir = FreshFolder("[PlayMode]\nAutoPlay=0\n[Display]\nSwitches=0xC007\n");
  ASSERT_FALSE(dir.empty());
  // 夜想曲 第二番 (Nocturne No. 2), then ASCII to 90 bytes.
  std::string title = "\x96\xe9\x91\x7a\x8b\xc8 \x91\xe6\x93\xf1\x94\xd4 Nocturne No. 2 - ";
  title += std::string(90 - title.size(), '=');
  test::SongBuilder song;
  song.TrackCount(36).Title(title).Timebase(480).Tempo(96).TimeSignature(3, 4).Key(0x0B);
  song.MemoLine(0, "\x83\x81\x83\x82 memo line of thirty chars!");
  for (int line = 1; line < 12; ++line) {
    const std::string number = (line < 9 ? "0" : "") + std::to_string(line + 1);
    song.MemoLine(line, "Line " + number + std::string(20, '.') + "|30");
  }
  // A minute long, so that it still plays while the test looks (long steps only RCP3.0 stores).
  std::vector<test::WideEvent> notes(10, test::WideNote(60, 4800, 400, 100));
  song.Track(35).Channel(0x1F).WideEvents(notes);
  const std::string path = dir + "/nocturne.g36";
  WriteSong(path, song.BuildRcp3());

  QProcess taktor;
  StartTaktor(taktor, dir, {QString::fromStdString(path)});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor - /");
  const QString memo = FindWindow("^Taktor - Memo$");
  ASSERT_FALSE(window.isEmpty());
  ASSERT_FALSE(memo.isEmpty());
  // Without a window manager the memo, centred on the main window, hides it: moved below it
  // for the picture.
  const std::map<std::string, int> main = WindowGeometry(window);
  Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), memo,
           QString::number(main.at("X")), QString::number(main.at("Y") + main.at("HEIGHT") + 8)});
  QTest::qWait(1000);
  Screenshot(TAKTOR_BUILD_DIR "/window-e2e-rcp3.png");
  // 90 characters and one spare cell, with the strip's margins (the screen is 1024 wide).
  EXPECT_EQ(WindowGeometry(window)["WIDTH"], std::min(91 * cell + 16, 1024));
  EXPECT_EQ(WindowGeometry(memo)["WIDTH"], 30 * cell + 16);
  EXPECT_EQ(WindowGeometry(memo)["HEIGHT"], 12 * lineHeight + 16);
  ExitFromTheMenu(window);
  ASSERT_TRUE(taktor.waitForFinished(10000)) << "File, Exit ends the program";
  EXPECT_EQ(taktor.exitCode(), 0);
  std::filesystem::remove_all(dir);
}

// A song of `notes` notes of `key`, a quarter second each (one tick is 1 ms), at `path`.
void WriteShortSong(const std::string& path, uint8_t key, int notes) {
  test::SongBuilder song;
  song.Title("e2e " + std::to_string(key)).Timebase(240).Tempo(250);
  song.Track(0).Events(std::vector<test::Event>(notes, test::Note(key, 250, 200, 100)));
  WriteSong(path, song.Build());
}

// The keys of the recording's note-ons, and how many notes were left sounding.
std::pair<std::vector<int>, int> RecordedNotes(const std::string& file) {
  test::SmfFile recording;
  std::string error;
  EXPECT_TRUE(test::ReadSmfFile(file, &recording, &error)) << error;
  std::vector<int> keys;
  std::map<int, int> sounding;
  for (const auto& track : recording.tracks) {
    for (const test::SmfEvent& e : track) {
      if (e.message.size() != 3) {
        continue;
      }
      const int kind = e.message[0] & 0xF0;
      if (kind == 0x90 && e.message[2] != 0) {
        keys.push_back(e.message[1]);
        ++sounding[e.message[1]];
      } else if (kind == 0x80 || kind == 0x90) {
        sounding[e.message[1]] = std::max(0, sounding[e.message[1]] - 1);
      }
    }
  }
  int left = 0;
  for (const auto& [key, count] : sounding) {
    left += count;
  }
  return {keys, left};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// SIGTERM while a song plays ends the program as File > Exit does: the engine is closed, so the
// recording is a whole MIDI file with every note released, and the settings are written.
TEST(StopSignal, SigtermDuringPlayClosesTheEngineAndWritesTheSettings) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::string dir = FreshFolder("[PlayMode]\nAutoPlay=0\n");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/long.rcp";
  WriteShortSong(path, 60, 240);
  QProcess taktor;
  StartTaktor(taktor, dir, {QString::fromStdString(path)});
  ASSERT_TRUE(taktor.waitForStarted());
  ASSERT_FALSE(FindWindow("^Taktor - ").isEmpty());
  QTest::qWait(1500);
  taktor.terminate();  // SIGTERM
  ASSERT_TRUE(taktor.waitForFinished(10000));
  EXPECT_EQ(taktor.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
  EXPECT_EQ(taktor.exitCode(), 0);
  const auto [keys, left] = RecordedNotes(dir + "/recording.mid");
  EXPECT_GT(keys.size(), 2u);
  EXPECT_LT(keys.size(), 240u);
  EXPECT_EQ(left, 0) << "every note released";
  EXPECT_NE(ReadText(dir + "/Taktor.ini").find("MainWinPos="), std::string::npos);
  std::filesystem::remove_all(dir);
}

// A command line of one bad song and two good ones: the bad one is named in the status strip,
// the good ones play, and the program ends by itself.
TEST(BadSongQueue, TheGoodSongsPlayAndTheRunEnds) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::string dir = FreshFolder("[PlayMode]\nAutoPlay=0\n");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/bad.rcp") << std::string(3000, 'x');
  WriteShortSong(dir + "/one.rcp", 60, 8);
  WriteShortSong(dir + "/two.rcp", 72, 8);
  QProcess taktor;
  StartTaktor(taktor, dir,
              {QString::fromStdString(dir + "/bad.rcp"), QString::fromStdString(dir + "/one.rcp"),
               QString::fromStdString(dir + "/two.rcp")});
  ASSERT_TRUE(taktor.waitForStarted());
  ASSERT_FALSE(FindWindow("^Taktor - .*one.rcp").isEmpty()) << "the first good song plays";
  QTest::qWait(500);
  Screenshot(TAKTOR_BUILD_DIR "/window-e2e-bad-song.png");
  ASSERT_TRUE(taktor.waitForFinished(20000)) << "the command line's run ends by itself";
  EXPECT_EQ(taktor.exitCode(), 0);
  const auto [keys, left] = RecordedNotes(dir + "/recording.mid");
  std::vector<int> expected(8, 60);
  expected.insert(expected.end(), 8, 72);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(left, 0);
  std::filesystem::remove_all(dir);
}

// Without the menu bar a right click opens the system menu; its Play popup's Song Skip goes to
// the next song.
TEST(SystemMenu, ARightClickOpensTheMenuAndItsSkipGoesOn) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::string dir = FreshFolder("[PlayMode]\nAutoPlay=1\n[Display]\nSwitches=0x0007\n");
  ASSERT_FALSE(dir.empty());
  WriteShortSong(dir + "/one.rcp", 60, 120);
  WriteShortSong(dir + "/two.rcp", 72, 120);
  QProcess taktor;
  StartTaktor(taktor, dir,
              {QString::fromStdString(dir + "/one.rcp"), QString::fromStdString(dir + "/two.rcp")});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor - .*one.rcp");
  ASSERT_FALSE(window.isEmpty());
  std::map<std::string, int> geometry = WindowGeometry(window);
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
           QString::number(geometry["X"] + geometry["WIDTH"] / 2),
           QString::number(geometry["Y"] + geometry["HEIGHT"] - 8), QStringLiteral("click"),
           QStringLiteral("3")});
  QTest::qWait(500);
  Xdotool({QStringLiteral("key"), QStringLiteral("p")});  // the Play popup
  QTest::qWait(300);
  Screenshot(TAKTOR_BUILD_DIR "/window-e2e-system-menu.png");
  Xdotool({QStringLiteral("key"), QStringLiteral("k")});  // Song Skip
  EXPECT_FALSE(FindWindow("^Taktor - .*two.rcp").isEmpty()) << "skipped to the second song";
  taktor.terminate();
  ASSERT_TRUE(taktor.waitForFinished(10000));
  EXPECT_EQ(taktor.exitCode(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace taktor::window

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
