// End to end on a real X server (run under xvfb-run): `taktor` started without a song. Option >
// MIDI Port... from the keyboard, the MIDI Recorder chosen for port A with the mouse and its GS
// reset ticked, "&More" opened and closed with OK, then the port setup closed with OK: the
// settings file holds the choices. Screenshots of both dialogs are saved in the build folder,
// at the screen's own scale and at QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "player/window/dialogs/dialog_builder.h"
#include "player/window/templates/dialog_templates.h"
#include "tests/window/e2e/x_session.h"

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

// Clicks the point of the port setup dialog `du` (dialog units), at `scale`.
void ClickAt(const QString& dialog, QPoint du, int scale) {
  const DialogUnits units(DialogFont(PortSetupTemplate()));
  const QPoint inside = units.ToPixels(du.x(), du.y(), 0, 0).topLeft() * scale;
  const std::map<std::string, int> at = WindowGeometry(dialog);
  const QPoint point = inside + QPoint(at.at("X"), at.at("Y"));
  Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
           QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void Capture(const QString& window, const std::string& path) {
  Tool(QStringLiteral("import"), {QStringLiteral("-window"), window, QString::fromStdString(path)});
}

// Waits until no visible window is named `pattern` (a dialog has closed); false after 5 s.
bool WaitGone(const char* pattern) {
  for (int i = 0; i < 50; ++i) {
    const std::string found = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), QString::fromLatin1(pattern)});
    if (found.empty()) {
      return true;
    }
    QTest::qWait(100);
  }
  return false;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ChooseTheRecorderAndBothOk(int scale, const std::string& suffix) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
  const std::string dir = FreshFolder("");
  ASSERT_FALSE(dir.empty());
  // Both ports on the mapper to begin with, and no engine defaults saved.
  std::ofstream(dir + "/Taktor.ini") << "[OutPort]\nPort A=MIDI Mapper\nPort B=MIDI Mapper\n";
  QProcess taktor;
  StartTaktor(taktor, dir, {},
              scale == 1 ? QStringList{} : QStringList{QStringLiteral("QT_SCALE_FACTOR=2")});
  ASSERT_TRUE(taktor.waitForStarted());
  const QString window = FindWindow("^Taktor$");
  ASSERT_FALSE(window.isEmpty());
  Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
  Xdotool(Keys({"alt+o", "t"}));  // Option, MIDI Por&t...
  const QString ports = FindWindow("^MIDI Outport Setup$");
  ASSERT_FALSE(ports.isEmpty()) << "Option > MIDI Port... opens the port setup";
  Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), ports});

  // Port A's list: open it, find the recorder by its name, take it.
  ClickAt(ports, QPoint(80, 20), scale);
  QTest::qWait(400);
  Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
           QStringLiteral("MIDI Recorder")});
  Xdotool(Keys({"Return"}));
  QTest::qWait(300);
  ClickAt(ports, QPoint(16, 44), scale);  // port A's GS box
  QTest::qWait(400);
  Capture(ports, TAKTOR_BUILD_DIR "/window-e2e-ports" + suffix + ".png");

  Xdotool(Keys({"alt+m"}));  // &More
  const QString options = FindWindow("^Sequence Option$");
  ASSERT_FALSE(options.isEmpty()) << "\"&More\" opens the sequence options";
  QTest::qWait(400);
  Capture(options, TAKTOR_BUILD_DIR "/window-e2e-options" + suffix + ".png");
  Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), options});
  Xdotool(Keys({"Return"}));  // OK, the default button
  ASSERT_TRUE(WaitGone("^Sequence Option$")) << "OK closes the sequence options";
  Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), ports});
  Xdotool(Keys({"alt+o"}));  // &OK
  ASSERT_TRUE(WaitGone("^MIDI Outport Setup$")) << "OK closes the port setup";
  const std::string ini = ReadText(dir + "/Taktor.ini");
  ExitFromTheMenu(window);
  ASSERT_TRUE(taktor.waitForFinished(10000)) << "File, Exit ends the program";
  EXPECT_EQ(taktor.exitCode(), 0);

  for (const char* line :
       {"Port A=MIDI Recorder", "Port B=MIDI Mapper", "MIDI Recorder=1, 0, 0",
        "Out-Port MPU=MIDI Recorder", "Send Reset MPU=1, 0, 0", "Out-Port RS-MIDI=MIDI Mapper",
        "Send Reset RS-MIDI=0, 0, 0", "[TaktorExDefault]", "EndlessLoopPasses=2",
        "LoopFadeSeconds=8", "SendActiveSensing=0"}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  }
  EXPECT_NE(ini.find("MMEPlayTimePeriod="), std::string::npos) << ini;
  std::filesystem::remove_all(dir);
}

TEST(PortDialogsEndToEnd, TheRecorderForPortAThenMoreAndBothOk) {
  ChooseTheRecorderAndBothOk(1, "");
}

TEST(PortDialogsEndToEnd, AtTwiceTheScale) {
  ChooseTheRecorderAndBothOk(2, "-x2");
}

}  // namespace
}  // namespace taktor::window

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
