// End to end on a real X server (run under xvfb-run): the built `taktor` plays a song to the
// MIDI Recorder; xdotool clicks the toolbar's Pause, Play and Stop and then ends the program
// from its File menu. The recording shows the song cut short with every note released, and the
// program ends with 0 having written its settings. A screenshot of the playing window is saved
// in the build folder.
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
#include "tests/support/smf_reader.h"
#include "tests/support/song_builder.h"

namespace taktor::window {
namespace {

// Runs a tool to its end; its standard output.
std::string Tool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(20000);
  return process.readAllStandardOutput().toStdString();
}

std::string Xdotool(const QStringList& args) {
  return Tool(QStringLiteral("xdotool"), args);
}

// Where the toolbar's buttons sit inside the main window, from the same window class and panels
// on the same server.
std::map<uint16_t, QPoint> ButtonCentres() {
  player::g_settings = player::PlayerSettings{};
  LoadPanelFont(true);
  MainWindow window;
  window.CreatePanels();
  window.show();
  QTest::qWait(50);
  std::map<uint16_t, QPoint> centres;
  for (uint16_t id : {ID_BUTTON_STOP, ID_BUTTON_PLAY, ID_BUTTON_PAUSE}) {
    BitmapButton* button = Toolbar()->Button(id);
    centres[id] = button->mapTo(&window, button->rect().center());
  }
  LoadPanelFont(false);
  return centres;
}

TEST(ToolbarClicks, PausePlayAndStopOnTheRealToolbarThenExit) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::map<uint16_t, QPoint> buttons = ButtonCentres();

  std::string pattern = std::filesystem::temp_directory_path() / "taktor-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/Taktor.ini") << "[OutPort]\nPort A=MIDI Recorder\nPort B=MIDI Recorder\n"
                                     << "[PlayMode]\nAutoPlay=0\n";
  // Eight notes a second for a minute on one channel.
  test::SongBuilder song;
  song.Title("\x83\x5E\x83\x4E\x83\x67 End to end").Timebase(48).Tempo(120);
  std::vector<test::Event> notes;
  for (int i = 0; i < 480; ++i) notes.push_back(test::Note(60 + i % 12, 12, 10, 100));
  song.Track(0).Events(notes);
  const std::string path = dir + "/e2e.rcp";
  {
    const std::vector<uint8_t> bytes = song.Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  QProcess taktor;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TAKTOR_CONFIG_DIR"), QString::fromStdString(dir));
  env.insert(QStringLiteral("TAKTOR_RECORD_OUT"), QString::fromStdString(dir + "/recording.mid"));
  taktor.setProcessEnvironment(env);
  taktor.start(QString::fromLocal8Bit(qgetenv("TAKTOR_TEST_BIN_DIR")) + QStringLiteral("/taktor"),
               {QString::fromStdString(path)});
  ASSERT_TRUE(taktor.waitForStarted());
  const std::string id =
      Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--name"), QStringLiteral("^Taktor - ")});
  ASSERT_FALSE(id.empty()) << "the window shows the song in its caption";
  const QString window = QString::fromStdString(id.substr(0, id.find('\n')));
  std::map<std::string, int> geometry;
  std::istringstream shell(
      Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}));
  for (std::string line; std::getline(shell, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) geometry[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  const auto click = [&](uint16_t button) {
    const QPoint at = buttons.at(button) + QPoint(geometry["X"], geometry["Y"]);
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  };
  const auto wait = [](int ms) { QTest::qWait(ms); };

  wait(1500);  // playing
  Tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                  QStringLiteral(TAKTOR_BUILD_DIR "/window-e2e.png")});
  click(ID_BUTTON_PAUSE);
  wait(2500);  // paused: nothing is sent
  click(ID_BUTTON_PLAY);
  wait(1000);  // playing on from where it paused
  click(ID_BUTTON_STOP);
  wait(500);
  EXPECT_EQ(taktor.state(), QProcess::Running) << "Stop keeps the program open";
  Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
  Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+f"),
           QStringLiteral("x")});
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
    if (e.message.size() != 3) continue;
    const int kind = e.message[0] & 0xF0;
    const int note = ((e.message[0] & 0x0F) << 8) | e.message[1];
    if (kind == 0x90 && e.message[2] != 0) {
      if (noteOns > 0) longestGap = std::max(longestGap, e.tick - lastOn);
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
  for (const auto& [note, count] : sounding) EXPECT_EQ(count, 0) << "note " << note;
  std::ifstream ini(dir + "/Taktor.ini");
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("MainWinPos="), std::string::npos) << "settings written at the end";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace taktor::window

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
