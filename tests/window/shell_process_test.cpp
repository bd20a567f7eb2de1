// The built `taktor` as a process: its command line, the message without a display, and a
// second start that only brings the first to the front.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "player/window/shell/single_instance.h"
#include "tests/window/window_fixture.h"

namespace taktor::window::testing {
namespace {

// Runs the built program as a child process and judges it from outside, by its exit code, its
// output and whether it keeps running. The settings folder and the offscreen platform come from
// Environment; RunTaktor starts one copy, waits for it to end and gathers what it wrote. The
// two-copy test holds its first process itself, because RunTaktor does not return while its copy
// is still within the waiting time. TAKTOR_TEST_BIN_DIR has to name the folder of the binary.
QString Program() {
  return QString::fromLocal8Bit(qgetenv("TAKTOR_TEST_BIN_DIR")) + QStringLiteral("/taktor");
}

struct ProcessRun {
  int exitCode;
  std::string out, err;
};

class ShellProcessTest : public WindowTest {
 protected:
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAKTOR_CONFIG_DIR"), QString::fromStdString(dir_));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
  }
  ProcessRun RunTaktor(const QStringList& args, const QProcessEnvironment& env) const {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Program(), args);
    // A timeout after 20 seconds marks the test as failed but does not leave the function, so the
    // output collected so far still reaches the caller's checks.
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }
};

TEST_F(ShellProcessTest, HelpAndVersionAndUnknownOptions) {
  ProcessRun help = RunTaktor({QStringLiteral("--help")}, Environment());
  EXPECT_EQ(help.exitCode, 0);
  // rfind from position 0 can match only at the very start, so this tests a prefix and leaves the
  // rest of the help text open.
  EXPECT_EQ(help.out.rfind("Usage: taktor [SONG.rcp | QUEUE.rcq]...", 0), 0u) << help.out;
  ProcessRun version = RunTaktor({QStringLiteral("--version")}, Environment());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "taktor " TAKTOR_VERSION_STRING "\n");
  ProcessRun unknown = RunTaktor({QStringLiteral("--loud")}, Environment());
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown option '--loud'"), std::string::npos);
}

TEST_F(ShellProcessTest, WithoutADisplayItSaysSoInOneLine) {
  QProcessEnvironment env = Environment();
  // The offscreen platform set by Environment has to go as well, since it lets Qt run without any
  // display server.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.remove(QString::fromLatin1(name));
  }
  ProcessRun run = RunTaktor({}, env);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.err,
            "taktor: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); play songs in a "
            "terminal with taktor-cli\n");
  EXPECT_FALSE(Exists("Taktor.ini"));
}

TEST_F(ShellProcessTest, ASecondStartEndsAtOnceAndLeavesTheFirstRunning) {
  QProcess first;
  first.setProcessEnvironment(Environment());
  first.start(Program(), {});
  ASSERT_TRUE(first.waitForStarted());
  // The first copy is up once its socket answers.
  bool listening = false;
  // waitForStarted only tells that the process was launched, so the socket is polled: 200 tries of
  // at most 50 ms connecting plus a 50 ms pause, about 20 seconds in all.
  for (int i = 0; i < 200 && !listening; ++i) {
    QLocalSocket probe;
    probe.connectToServer(InstanceSocketName());
    listening = probe.waitForConnected(50);
    if (!listening) {
      QTest::qWait(50);
    }
  }
  ASSERT_TRUE(listening);
  // The second copy gets a song that does not exist: it never looks at it.
  ProcessRun second = RunTaktor({QString::fromStdString(PathOf("never-read.rcp"))}, Environment());
  EXPECT_EQ(second.exitCode, 0) << second.err;
  // Looked at only after the second copy has ended, so it shows that the first one survived it.
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
}

}  // namespace
}  // namespace taktor::window::testing
