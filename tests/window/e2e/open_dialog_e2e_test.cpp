// End to end on a real X server (run under xvfb-run): `taktor` started without a song, as the
// desktop launcher starts it. File > Open... from the keyboard, two songs of a folder named in
// "File Name:" and queued, OK: both play to the MIDI Recorder, the third song of the folder
// does not. Screenshots of the dialog previewing a song are saved in the build folder, at the
// screen's own scale and at QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "player/window/dialogs/dialog_builder.h"
#include "player/window/templates/dialog_templates.h"
#include "tests/window/e2e/x_session.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window {
namespace {

using namespace e2e;

QStringList Keys(std::initializer_list<const char*> keys) {
  QStringList args = {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                      QStringLiteral("--delay"), QStringLiteral("80")};
  for (const char* key : keys) {
    args << QString::fromLatin1(key);
  }
  return args;
}

void Type(const char* text) {
  Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
           QString::fromLatin1(text)});
}

// A folder of three songs, each of a few notes of its own key, and settings that open the
// dialog there with Auto Play on.
std::string SongFolder() {
  std::string dir = FreshFolder("[PlayMode]\nAutoPlay=1\n");
  if (dir.empty()) {
    return dir;
  }
  std::filesystem::create_directories(dir + "/songs/old");
  std::ofstream(dir + "/Taktor.ini", std::ios::app) << "[File]\nDirectory=" << dir << "/songs\n";
  struct Made {
    const char* name;
    const char* title;
    uint8_t key;
  };
  // 夜想曲 (Nocturne) first.
  for (const Made& made :
       {Made{"first.rcp", "\x96\xe9\x91\x7a\x8b\xc8 First song", 60},
        Made{"second.rcp", "Second song", 72}, Made{"third.rcp", "Third song", 64}}) {
    test::SongBuilder song;
    song.Title(made.title).Timebase(48).Tempo(120);
    song.MemoLine(0, "\x83\x81\x83\x82: memo of the song");
    song.MemoLine(1, std::string("of ") + made.name);
    song.MemoLine(11, "the twelfth line..........|");
    std::vector<test::Event> notes(6, test::Note(made.key, 12, 10, 100));
    song.Track(0).Events(notes);
    WriteSong(dir + "/songs/" + made.name, song.Build());
  }
  return dir;
}

// Where the dialog's title line sits, in the dialog, at `scale`.
QPoint TitleLineCentre(int scale) {
  const DialogUnits units(DialogFont(OpenDialogTemplate()));
  return units.ToPixels(4, 4, 268, 12).center() * scale;
}

QString OpenTheDialog(const QString& window) {
  Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
  Xdotool(Keys({"alt+f", "o"}));
  return FindWindow("^Open - Sequence Play$");
}

TEST(OpenDialogEndToEnd, TwoSongsNamedInFileNameAreQueuedAndPlay) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::string dir = SongFolder();
  ASSERT_FALSE(dir.empty());
  QProcess taktor;
  StartTaktor(taktor, dir, {});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor$");
  ASSERT_FALSE(window.isEmpty()) << "no song: the bare caption";
  const QString dialog = OpenTheDialog(window);
  ASSERT_FALSE(dialog.isEmpty()) << "File > Open... opens the dialog";

  // "File Name:" has the focus: the whole name selects the song and previews it; a click on
  // the title line shows its memo.
  Xdotool(Keys({"ctrl+a"}));
  Type("first");
  QTest::qWait(300);
  const std::map<std::string, int> at = WindowGeometry(dialog);
  const QPoint title = TitleLineCentre(1) + QPoint(at.at("X"), at.at("Y"));
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(title.x()),
           QString::number(title.y()), QStringLiteral("click"), QStringLiteral("1")});
  QTest::qWait(500);
  Screenshot(TAKTOR_BUILD_DIR "/window-e2e-open.png");

  Xdotool(Keys({"alt+q"}));  // &Queue
  QTest::qWait(300);
  Xdotool(Keys({"alt+n", "ctrl+a"}));  // back to File &Name:
  Type("second");
  QTest::qWait(300);
  Xdotool(Keys({"alt+q"}));
  QTest::qWait(300);
  Xdotool(Keys({"alt+o"}));  // &OK
  QTest::qWait(4000);        // both songs, six notes of a quarter second each
  ExitFromTheMenu(window);
  ASSERT_TRUE(taktor.waitForFinished(10000)) << "File, Exit ends the program";
  EXPECT_EQ(taktor.exitCode(), 0);

  test::SmfFile recording;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(dir + "/recording.mid", &recording, &error)) << error;
  std::vector<int> keys;
  for (const test::SmfEvent& e : recording.tracks.at(1)) {
    if (e.message.size() == 3 && (e.message[0] & 0xF0) == 0x90 && e.message[2] != 0) {
      keys.push_back(e.message[1]);
    }
  }
  std::vector<int> expected(6, 60);
  expected.insert(expected.end(), 6, 72);
  EXPECT_EQ(keys, expected) << "first, then second; the third was not queued";
  std::ifstream ini(dir + "/Taktor.ini");
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Directory=" + dir + "/songs"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// At twice the scale the dialog is twice as large, and its pictures and texts stay sharp.
TEST(OpenDialogEndToEnd, AtTwiceTheScale) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::string dir = SongFolder();
  ASSERT_FALSE(dir.empty());
  QProcess taktor;
  StartTaktor(taktor, dir, {}, {QStringLiteral("QT_SCALE_FACTOR=2")});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor$");
  ASSERT_FALSE(window.isEmpty());
  const QString dialog = OpenTheDialog(window);
  ASSERT_FALSE(dialog.isEmpty());
  Xdotool(Keys({"ctrl+a"}));
  Type("first");
  QTest::qWait(800);
  Screenshot(TAKTOR_BUILD_DIR "/window-e2e-open-x2.png");
  const DialogUnits units(DialogFont(OpenDialogTemplate()));
  const QRect size = units.ToPixels(0, 0, 276, 157);
  EXPECT_EQ(WindowGeometry(dialog)["WIDTH"], 2 * size.width());
  EXPECT_EQ(WindowGeometry(dialog)["HEIGHT"], 2 * size.height());
  Xdotool(Keys({"Escape"}));  // Cancel
  QTest::qWait(300);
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
