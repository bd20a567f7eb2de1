// The channel panel end to end on a real X server (run under xvfb-run): the built `taktor` plays
// a song of four channels with the panel switched on; xdotool clicks A2's mute box, and the
// recording shows A2 silent from then on while the others play. Screenshots of the playing
// window, at the usual scale and at QT_SCALE_FACTOR=2, are saved in the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <map>

#include "player/window/panels/channel_panel.h"
#include "player/window/panels/panels.h"
#include "player/window/shell/main_window.h"
#include "tests/window/e2e/x_session.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window {
namespace {

using namespace e2e;

constexpr const char* kSettings = "[PlayMode]\nAutoPlay=0\n[Display]\nSwitches=0x800F\n";

// Where A2's mute box sits inside the main window, from the same window class and panels on the
// same server.
QPoint MuteBoxOfA2() {
  WindowState state;
  state.settings.displaySwitches = 0x800F;
  LoadPanelFont(state.panels, true);
  MainWindow window(state);
  window.CreatePanels();
  window.show();
  QTest::qWait(50);
  QPoint at;
  if (ChannelBar* panel = ChannelPanel(state.panels)) {
    at = panel->mapTo(&window, panel->BoxRect(1, false).center());
  }
  LoadPanelFont(state.panels, false);
  return at;
}

// Tempo 120, timebase 48: a tick is 10.4 ms. A piano melody on A1, a bass (program 34) on A2,
// strings (program 49) on A3, drums on A10, for a minute.
std::vector<uint8_t> FourChannelSong() {
  test::SongBuilder song;
  song.Title("Channel panel").Timebase(48).Tempo(120);
  std::vector<test::Event> melody, bass, strings, drums;
  for (int i = 0; i < 480; ++i) {
    melody.push_back(test::Note(60 + i % 12, 12, 10, 70 + i % 50));
  }
  bass.push_back(test::Cmd(0xEC, 0, 33, 0));
  for (int i = 0; i < 240; ++i) {
    bass.push_back(test::Note(36 + i % 5, 24, 20, 110));
  }
  strings.push_back(test::Cmd(0xEC, 0, 48, 0));
  for (int i = 0; i < 60; ++i) {
    strings.push_back(test::Note(67, 96, 90, 60));
  }
  for (int i = 0; i < 480; ++i) {
    drums.push_back(test::Note(i % 2 == 0 ? 36 : 42, 12, 6, 120));
  }
  song.Track(0).Events(melody);
  song.Track(1).Channel(1).Events(bass);
  song.Track(2).Channel(2).Events(strings);
  song.Track(3).Channel(9).Events(drums);
  return song.Build();
}

TEST(ChannelPanelOnX, ShowsTheChannelsAndAClickMutesOne) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const QPoint box = MuteBoxOfA2();
  ASSERT_FALSE(box.isNull()) << "the panel was made";

  const std::string dir = FreshFolder(kSettings);
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/channels.rcp";
  WriteSong(path, FourChannelSong());
  QProcess taktor;
  StartTaktor(taktor, dir, {QString::fromStdString(path)});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor - ");
  ASSERT_FALSE(window.isEmpty());
  std::map<std::string, int> geometry = WindowGeometry(window);
  QTest::qWait(2000);
  Screenshot(TAKTOR_BUILD_DIR "/channel-panel-e2e.png");
  const QPoint at = box + QPoint(geometry["X"], geometry["Y"]);
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  QTest::qWait(1500);
  Screenshot(TAKTOR_BUILD_DIR "/channel-panel-e2e-muted.png");
  ExitFromTheMenu(window);
  ASSERT_TRUE(taktor.waitForFinished(10000));
  EXPECT_EQ(taktor.exitCode(), 0);

  test::SmfFile recording;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(dir + "/recording.mid", &recording, &error)) << error;
  // The last note-on of each channel, in ticks of the recording (1 ms).
  std::map<int, uint32_t> lastOn;
  for (const test::SmfEvent& e : recording.tracks.at(1)) {
    if (e.message.size() == 3 && (e.message[0] & 0xF0) == 0x90 && e.message[2] != 0) {
      lastOn[e.message[0] & 0x0F] = e.tick;
    }
  }
  ASSERT_TRUE(lastOn.count(0) && lastOn.count(1) && lastOn.count(9));
  // A2 strikes a note every 250 ms until the click; the others go on to the end, 1.5 s later.
  EXPECT_GT(lastOn[0], lastOn[1] + 1000) << "A2 was silent after the click";
  EXPECT_GT(lastOn[9], lastOn[1] + 1000);
  std::filesystem::remove_all(dir);
}

TEST(ChannelPanelOnX, ScreenshotAtTwiceTheScale) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::string dir = FreshFolder(kSettings);
  const std::string path = dir + "/channels.rcp";
  WriteSong(path, FourChannelSong());
  QProcess taktor;
  StartTaktor(taktor, dir, {QString::fromStdString(path)}, {QStringLiteral("QT_SCALE_FACTOR=2")});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor - ");
  ASSERT_FALSE(window.isEmpty());
  QTest::qWait(2000);
  Screenshot(TAKTOR_BUILD_DIR "/channel-panel-e2e-x2.png");
  const std::map<std::string, int> geometry = WindowGeometry(window);
  EXPECT_GT(geometry.at("HEIGHT"), 2 * 16 * 15) << "sixteen rows of the panel font, doubled";
  ExitFromTheMenu(window);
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
