// The shell's smaller pieces on their own: engine notifications posted from another thread,
// message boxes, the version warning, the about box with its log, the single-instance guard,
// and the file types the desktop learns.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <cstring>
#include <thread>

#include "platform/log.h"
#include "platform/notify.h"
#include "player/core/binding/engine_api.h"
#include "player/core/queue/song_extension.h"
#include "player/window/commands/command_codes.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/shell/about_box.h"
#include "player/window/shell/device_log.h"
#include "player/window/shell/engine_notify_bridge.h"
#include "player/window/shell/single_instance.h"
#include "player/window/shell/version_check_dialog.h"
#include "tests/window/window_fixture.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window::testing {
namespace {

// Drives each piece of the shell directly in the test process, without a PlayerShell, and reads
// the outcome from recorders, widgets or files. Modal boxes block their caller, so the answer is
// queued as a zero timer that fires inside the box's own event loop. Posts from another thread and
// activations over the socket also need a running event loop, which is why those tests wait before
// they check. The last test compares the desktop files in the source folder with the player's own
// tables.
class ShellWidgetsTest : public WindowTest {};

TEST_F(ShellWidgetsTest, EnginePostsFromAnotherThreadArriveAsQueuedCommands) {
  CommandRecorder target;
  // The posts below carry the same number, 0x7A55, and that is how they find this bridge.
  EngineNotifyBridge bridge(0x7A55, &target);
  ASSERT_TRUE(bridge.Registered());
  std::thread timer([] {
    for (int i = 0; i < 3; ++i) {
      platform::PostNotify(0x7A55, platform::WM_COMMAND, 0x7F00, 0);
    }
    // The values run from 1000 to 5000 and only 5000 is expected at the target, so merged tempo
    // changes keep the newest value.
    for (uint32_t tick = 1; tick <= 5; ++tick) {
      platform::PostNotify(0x7A55, platform::WM_COMMAND, 0x7F01, 1000 * tick);
    }
    platform::PostNotify(0x7A55, platform::WM_COMMAND, 0x1234, 0);  // not the engine's
  });
  // Joining first puts all nine posts in place before the event loop turns, so the merging does
  // not depend on how the threads happen to run.
  timer.join();
  EXPECT_TRUE(target.commands.empty()) << "nothing runs on the posting thread";
  QTest::qWait(0);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // Every song end counts; tempo changes only ask for a refresh and come as one.
  std::vector<std::pair<uint16_t, intptr_t>> expected = {{ENGINE_TEMPO_CHANGED_CMD, 5000},
                                                         {ENGINE_SONG_END_CMD, 0},
                                                         {ENGINE_SONG_END_CMD, 0},
                                                         {ENGINE_SONG_END_CMD, 0}};
  // The foreign command 0x1234 is absent from the list, and the merged tempo change stands before
  // the song ends although it was posted after them.
  EXPECT_EQ(target.commands, expected);
}

TEST_F(ShellWidgetsTest, MessageBoxesCarryTheirCaptionIconAndButtons) {
  QWidget owner;
  struct Row {
    unsigned style;
    QMessageBox::Icon icon;
    int pressed;  // index of the button the test presses
    int result;
  } rows[] = {
      {MB_OK | MB_ICONSTOP, QMessageBox::Critical, 0, IDOK},
      {MB_OK | MB_ICONINFORMATION, QMessageBox::Information, 0, IDOK},
      {MB_OK, QMessageBox::NoIcon, 0, IDOK},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, -1, IDNO},
      {MB_OKCANCEL, QMessageBox::NoIcon, -1, IDCANCEL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QColor face;
    int buttons = 0;
    // The observer receives the box before it starts to block, which is the moment to note its
    // look and to queue the press that ends it.
    SetMessageBoxObserver([&](QMessageBox& box) {
      icon = box.icon();
      face = box.palette().color(QPalette::Window);
      buttons = static_cast<int>(box.buttons().size());
      // With the box as the timer's context object, the press is dropped if the box is destroyed
      // before the timer fires.
      QTimer::singleShot(0, &box, [&box, &row] {
        if (row.pressed >= 0) {
          box.buttons().at(row.pressed)->click();
        } else {
          // Rows with index -1 leave by Escape, which has to give the declining answer: IDNO for
          // yes/no and IDCANCEL for OK/Cancel.
          QTest::keyClick(&box, Qt::Key_Escape);
        }
      });
    });
    // Shift-JIS text is shown decoded.
    EXPECT_EQ(ShowMessageBox(&owner, "\x83\x5E\x83\x4E\x83\x67", "Taktor", row.style), row.result);
    EXPECT_EQ(icon, row.icon);
    EXPECT_EQ(face, QColor(192, 192, 192));
    EXPECT_EQ(buttons, (row.style & (MB_YESNO | MB_OKCANCEL)) ? 2 : 1);
  }
}

TEST_F(ShellWidgetsTest, VersionWarningShowsBothVersionsAndAsksToBeSilenced) {
  // The low byte is shown in decimal: 0x31 is 49 and gives 0.49, 0x32 is 50 and gives 0.50.
  VersionCheckDialog dialog(0x0031, 0x0032);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Taktor - DLL Version Check"));
  EXPECT_EQ(dialog.EngineText()->text(), QStringLiteral("DLL API Version  0.49"));
  EXPECT_EQ(dialog.RequiredText()->text(), QStringLiteral("Less Than Require API Version  0.50"));
  // The order matters, as one dialog serves both rounds: the click ticks the box in the second
  // round, and it stays ticked for the Escape check below.
  for (bool tick : {false, true}) {
    QTimer::singleShot(0, [&dialog, tick] {
      if (tick) {
        QTest::mouseClick(dialog.NoMoreWarning(), Qt::LeftButton);
      }
      // The button is found by its label. If no button had this text, nothing would be pressed and
      // exec would go on blocking.
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK")) {
          button->click();
        }
      }
    });
    EXPECT_EQ(dialog.exec(), tick ? 1 : 0);
  }
  QTimer::singleShot(0, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), 0) << "Escape is Cancel, even with the box ticked";
}

TEST_F(ShellWidgetsTest, AboutBoxShowsPlayerAndEngineAndOpensTheLog) {
  // The log has to be installed before the error is written for the line to be kept. The instance
  // is shared by the whole process, so old lines are cleared here and it is uninstalled at the
  // end.
  DeviceLog::Instance().Install();
  DeviceLog::Instance().Clear();
  platform::Log(platform::LogLevel::kError, "ALSA port 14:0 went away");
  WindowState state;
  {
    AboutDialog unbound(nullptr, state);
    EXPECT_EQ(unbound.Text(9001).toStdString(), kPlayerProductName);
    EXPECT_EQ(unbound.Text(9002),
              QStringLiteral("Version ") + QString::fromLatin1(ProductVersion()));
    EXPECT_TRUE(unbound.Text(9003).isEmpty()) << "no engine, no engine texts";
  }
  state.engine.TaktorGetAPIVersion = []() -> uint16_t { return 0x0032; };
  AboutDialog about(nullptr, state);
  // Emptied only after the dialog was built: the engine texts checked next are still there, so
  // they were taken at construction and not read from the state later.
  state.engine = player::EngineApi{};
  EXPECT_EQ(about.Text(9003).toStdString(), kEngineProductName);
  EXPECT_EQ(about.Text(9004), QStringLiteral("API 0.50")) << "an engine without its version";
  // The engine's own version comes from the engine, not from the player.
  state.engine.TaktorGetAPIVersion = []() -> uint16_t { return 0x0032; };
  state.engine.TaktorGetLong = [](uint16_t, uint16_t id, void* value) -> int16_t {
    static const char kVersion[] = "9.87";
    if (id != PROP_ENGINE_VERSION) {
      return ERR_BAD_PROPERTY;
    }
    // This property's value is a pointer, so the bytes of the pointer are copied to the caller,
    // not the characters. The text is static and therefore still valid after the call has
    // returned.
    const char* text = kVersion;
    std::memcpy(value, &text, sizeof text);
    return 0;
  };
  {
    AboutDialog versioned(nullptr, state);
    EXPECT_EQ(versioned.Text(9004), QStringLiteral("Version 9.87 (API 0.50)"));
  }
  state.engine = player::EngineApi{};
  QString logText;
  QTimer::singleShot(0, [&logText] {
    // The cast gives null if the topmost modal widget is not the log; logText then stays empty and
    // the check below fails.
    auto* log = qobject_cast<LogDialog*>(QApplication::activeModalWidget());
    if (log != nullptr) {
      logText = log->Text();
      log->accept();
    }
  });
  QTest::mouseClick(about.LogButton(), Qt::LeftButton);
  EXPECT_TRUE(logText.contains(QStringLiteral("error: ALSA port 14:0 went away")))
      << logText.toStdString();
  DeviceLog::Instance().Uninstall();
}

TEST_F(ShellWidgetsTest, ASecondStartRestoresAndRaisesTheFirst) {
  QWidget window;
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  EXPECT_FALSE(ActivateRunningCopy(200)) << "nobody listens yet";
  InstanceServer server;
  ASSERT_TRUE(server.Listen(&window));
  int activations = 0;
  QObject::connect(&server, &InstanceServer::activated, [&] { ++activations; });
  EXPECT_TRUE(ActivateRunningCopy());
  // A successful call does not mean that the signal has been emitted yet: the server lives on this
  // thread and needs its event loop. The wait ends at the first activation or after about 500 ms.
  for (int i = 0; i < 50 && activations == 0; ++i) {
    QTest::qWait(10);
  }
  EXPECT_EQ(activations, 1);
  EXPECT_FALSE(window.isMinimized());
}

TEST_F(ShellWidgetsTest, TheSongTypesMagicIsTheSongSignature) {
  QFile file(QStringLiteral(TAKTOR_SOURCE_DIR "/player/window/desktop/taktor-mime.xml"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::map<std::string, std::vector<std::string>> magic;
  std::map<std::string, std::vector<std::string>> glob;
  std::string type;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) {
      continue;
    }
    const auto attribute = [&](const char* name) {
      return xml.attributes().value(QLatin1String(name)).toString().toStdString();
    };
    if (xml.name() == QLatin1String("mime-type")) {
      // The type stays set until the next mime-type element, so the match and glob elements that
      // follow are filed under it, in document order.
      type = attribute("type");
    }
    if (xml.name() == QLatin1String("match")) {
      magic[type].push_back(attribute("value"));
    }
    if (xml.name() == QLatin1String("glob")) {
      glob[type].push_back(attribute("pattern"));
    }
  }
  // atEnd also turns true on a parse error, so without this check a file read only halfway would
  // look like one with missing entries.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The magic's escapes are C's. RCP and RCP3.0 files are both songs, under each extension the
  // player queues.
  std::vector<std::string> values = magic["audio/x-rcp"];
  for (std::string& value : values) {
    for (auto [escaped, byte] : {std::pair{"\\r", '\r'}, {"\\n", '\n'}}) {
      // Each pass turns one two-character escape into a single byte and searches again from the
      // start. It ends because the inserted byte cannot form the escape again.
      for (size_t at; (at = value.find(escaped)) != std::string::npos;) {
        value.replace(at, 2, 1, byte);
      }
    }
  }
  const auto* rcp = reinterpret_cast<const char*>(test::SongBuilder::kSignature);
  const auto* rcp3 = reinterpret_cast<const char*>(test::SongBuilder::kRcp3Signature);
  // The explicit lengths take exactly 30 and 31 bytes, with no need for a closing zero. The order
  // counts too: the RCP entry has to stand before the RCP3.0 one.
  EXPECT_EQ(values, (std::vector<std::string>{std::string(rcp, 30), std::string(rcp3, 31)}));
  EXPECT_EQ(magic["audio/x-rcq"], std::vector<std::string>{"*Taktor:"});
  std::vector<std::string> songGlobs;
  // The patterns are expected in the order of kSongExtensions, so a new or moved extension needs
  // the same change in the MIME file.
  for (std::string_view extension : player::kSongExtensions) {
    songGlobs.push_back("*" + std::string(extension));
  }
  EXPECT_EQ(glob["audio/x-rcp"], songGlobs);
  EXPECT_EQ(glob["audio/x-rcq"], std::vector<std::string>{"*.rcq"});

  QFile desktop(QStringLiteral(TAKTOR_SOURCE_DIR "/player/window/desktop/taktor.desktop"));
  ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(desktop.readAll());
  // The newlines on both sides demand the whole line, so an additional type in the list would not
  // match.
  EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=audio/x-rcp;audio/x-rcq;\n")));
  EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=taktor %F\n")));
}

}  // namespace
}  // namespace taktor::window::testing
