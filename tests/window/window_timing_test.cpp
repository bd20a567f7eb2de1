// The window plays a song with the engine's own timing: what it sends to the MIDI Recorder is,
// message for message and millisecond for millisecond, the offline export of the same song.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>
#include <fstream>

#include "tests/cli/smf_timing.h"
#include "tests/window/engine_window_fixture.h"

namespace taktor::window::testing {
namespace {

class WindowTimingTest : public EngineWindowTest {};

TEST_F(WindowTimingTest, RecordingMatchesTheExportOfTheSameSong) {
  Settings(/*autoPlay=*/false, /*autoRepeat=*/false);
  // Tempo 250 at timebase 240: one tick is one millisecond until the tempo change.
  test::SongBuilder song;
  song.Title("Recorded").Timebase(240).Tempo(250);
  song.Track(0).Events({test::Note(60, 120, 100, 100), test::ControlChange(7, 90, 0),
                        test::Note(62, 60, 200, 90), test::Note(64, 0, 50, 80),
                        test::Note(65, 180, 30, 70), test::Tempo(96, 100, 4),
                        test::Note(67, 240, 120, 100)});
  const std::string path = PathOf("recorded.rcp");
  {
    const std::vector<uint8_t> bytes = song.Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Start({path});
  ASSERT_TRUE(RunUntil([&] { return shell_->Window()->QuitRequested(); }, 10000));
  ASSERT_EQ(shell_->Shutdown(), 0);

  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TAKTOR_CONFIG_DIR"), QString::fromStdString(dir_));
  cli.setProcessEnvironment(env);
  const QString exported = QString::fromStdString(PathOf("export.mid"));
  cli.start(QString::fromLocal8Bit(qgetenv("TAKTOR_TEST_BIN_DIR")) + QStringLiteral("/taktor-cli"),
            {QStringLiteral("export"), QString::fromStdString(path), QStringLiteral("--resets"),
             QStringLiteral("--merge-ports"), QStringLiteral("-o"), exported});
  ASSERT_TRUE(cli.waitForFinished(30000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

  test::SmfFile recording;
  test::SmfFile expected;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(recording_, &recording, &error)) << error;
  ASSERT_TRUE(test::ReadSmfFile(exported.toStdString(), &expected, &error)) << error;
  const std::vector<test::TimedMessage> got = test::Messages(recording, 1);
  const std::vector<test::TimedMessage> want = test::Messages(expected, 1);
  ASSERT_FALSE(want.empty());
  // Stopping after the song adds its release messages; everything before them is the song.
  ASSERT_GE(got.size(), want.size());
  // The song's ticks count from the timer call that ends the reset messages, so the song is
  // compared from its first message and the resets from the first reset.
  const std::vector<uint8_t> lastVolumeUp = {0xBF, 0x07, 0x7F};
  size_t songStart = 0;
  while (songStart < want.size() && want[songStart].bytes != lastVolumeUp) {
    ++songStart;
  }
  ASSERT_LT(songStart + 1, want.size());
  ++songStart;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].bytes, want[i].bytes) << "message " << i;
    const size_t from = i < songStart ? 0 : songStart;
    // On the manual clock only the recorder's rounding to whole milliseconds remains.
    EXPECT_NEAR(got[i].timeMs - got[from].timeMs, want[i].timeMs - want[from].timeMs, 1.0)
        << "message " << i;
  }
}

}  // namespace
}  // namespace taktor::window::testing
