// The real taktor on a private session bus (run under dbus-run-session), playing a queue of two
// songs to the MIDI Recorder, driven from outside with gdbus as the desktop's media controls
// drive it: Pause, Play, SetPosition, Seek, Next, Stop, Quit, the properties they change and the
// PropertiesChanged signals that tell of each change.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <filesystem>
#include <string>

#include "tests/support/wait_for.h"
#include "tests/window/e2e/x_session.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window {
namespace {

using namespace e2e;

const QString kName = QStringLiteral("org.mpris.MediaPlayer2.taktor");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

constexpr int kTimebase = 48;
constexpr int kTempo = 120;
constexpr int kNotes = 240;  // of a quarter each: two minutes, longer than the test runs

std::string Gdbus(const QStringList& args) {
  return Tool(QStringLiteral("gdbus"),
              QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                          QStringLiteral("--dest"), kName, QStringLiteral("--object-path"),
                          QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("--method")} +
                  args);
}

std::string Call(const char* method) {
  return Gdbus({kPlayer + QLatin1Char('.') + QLatin1String(method)});
}

std::string Property(const char* name) {
  return Gdbus(
      {QStringLiteral("org.freedesktop.DBus.Properties.Get"), kPlayer, QLatin1String(name)});
}

std::string Status(const char* status) {
  return std::string("(<'") + status + "'>,)\n";
}

bool NameOwned() {
  return Tool(QStringLiteral("gdbus"),
              {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
               QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"), kName}) == "(true,)\n";
}

// The number after "int64 " following `key` in a gdbus reply ("(<int64 1234000>,)"), else -1.
long long Int64After(const std::string& reply, const std::string& key = {}) {
  const size_t at = reply.find(key + (key.empty() ? "" : ": ") + "<int64 ");
  if (at == std::string::npos) {
    return -1;
  }
  return std::stoll(reply.substr(reply.find("int64 ", at) + 6));
}

long long PositionUs() {
  return Int64After(Property("Position"));
}

// A song of kNotes quarter notes of `key`.
std::string MakeSong(const std::string& dir, const char* name, const char* title, uint8_t key) {
  test::SongBuilder song;
  song.Title(title).Timebase(kTimebase).Tempo(kTempo);
  std::vector<test::Event> notes(kNotes, test::Note(key, kTimebase, kTimebase / 2, 100));
  song.Track(0).Events(notes);
  std::string path = dir + "/" + name;
  WriteSong(path, song.Build());
  return path;
}

// What `gdbus monitor` printed so far, read while waiting for `wanted` in it.
bool MonitorShows(QProcess& monitor, std::string& seen, const std::string& wanted) {
  return test::WaitFor(
      [&] {
        monitor.waitForReadyRead(50);
        seen += monitor.readAllStandardOutput().toStdString();
        return seen.find(wanted) != std::string::npos;
      },
      10000);
}

TEST(MprisOnTheSessionBus, MediaControlsDriveTheQueueAndHearEveryChange) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
      << "runs under dbus-run-session";
  const std::string dir = FreshFolder("");
  ASSERT_FALSE(dir.empty());
  // 夜想曲 (Nocturne), in CP932.
  const std::string first = MakeSong(dir, "first.rcp", "\x96\xe9\x91\x7a\x8b\xc8 First song", 60);
  const std::string second = MakeSong(dir, "second.rcp", "Second song", 72);

  QProcess monitor;
  monitor.start(QStringLiteral("gdbus"), {QStringLiteral("monitor"), QStringLiteral("--session"),
                                          QStringLiteral("--dest"), kName});
  ASSERT_TRUE(monitor.waitForStarted());
  QProcess taktor;
  StartTaktor(taktor, dir, {QString::fromStdString(first), QString::fromStdString(second)},
              {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
  ASSERT_TRUE(taktor.waitForStarted());
  ASSERT_TRUE(test::WaitFor(NameOwned, 20000));
  ASSERT_TRUE(test::WaitFor([] { return Property("PlaybackStatus") == Status("Playing"); }, 20000));

  // The position follows the engine's time while the song plays and stands still while paused.
  ASSERT_TRUE(test::WaitFor([] { return PositionUs() > 0; }, 20000));
  EXPECT_EQ(Call("Pause"), "()\n");
  EXPECT_EQ(Property("PlaybackStatus"), Status("Paused"));
  const long long paused = PositionUs();
  EXPECT_GT(paused, 0);
  EXPECT_EQ(paused % 1000, 0);
  EXPECT_EQ(PositionUs(), paused);
  std::string seen;
  EXPECT_TRUE(MonitorShows(monitor, seen, "'PlaybackStatus': <'Paused'>")) << seen;
  Call("Pause");  // paused already: stays paused
  EXPECT_EQ(Property("PlaybackStatus"), Status("Paused"));
  Call("Play");
  EXPECT_EQ(Property("PlaybackStatus"), Status("Playing"));
  EXPECT_TRUE(MonitorShows(monitor, seen, "'PlaybackStatus': <'Playing'>")) << seen;
  Call("PlayPause");
  EXPECT_EQ(Property("PlaybackStatus"), Status("Paused"));
  Call("PlayPause");
  EXPECT_EQ(Property("PlaybackStatus"), Status("Playing"));

  // The title as the title strip decodes it, the engine's length, the file.
  // The notes' time, to within the one tick the song's end may take.
  const long long notesUs = 1000000LL * kNotes * 60 / kTempo;
  const long long tickUs = 1000000LL * 60 / (kTempo * kTimebase);
  const std::string metadata = Property("Metadata");
  // Kept in the build folder for the issue note, as a screenshot would be.
  {
    QFile out(QStringLiteral(TAKTOR_BUILD_DIR "/mpris-metadata.txt"));
    out.open(QIODevice::WriteOnly);
    out.write(metadata.c_str());
    out.write(Tool(QStringLiteral("playerctl"),
                   {QStringLiteral("--player=taktor"), QStringLiteral("metadata")})
                  .c_str());
  }
  EXPECT_NE(metadata.find("'xesam:title': <'\xE5\xA4\x9C\xE6\x83\xB3\xE6\x9B\xB2 First song'>"),
            std::string::npos)
      << metadata;
  const long long lengthUs = Int64After(metadata, "'mpris:length'");
  EXPECT_GE(lengthUs, notesUs) << metadata;
  EXPECT_LE(lengthUs, notesUs + tickUs) << metadata;
  const std::string url =
      QUrl::fromLocalFile(QString::fromStdString(first)).toString().toStdString();
  EXPECT_NE(metadata.find("'xesam:url': <'" + url + "'>"), std::string::npos) << metadata;
  const std::string told = Tool(
      QStringLiteral("playerctl"),
      {QStringLiteral("--player=taktor"), QStringLiteral("metadata"), QStringLiteral("title")});
  EXPECT_EQ(told, "\xE5\xA4\x9C\xE6\x83\xB3\xE6\x9B\xB2 First song\n");

  // Seeking: to a place of this song (by its track id), by an offset, and a place asked of
  // another track id is left alone; each move is told by Seeked.
  EXPECT_EQ(Property("CanSeek"), "(<true>,)\n");
  const std::string firstTrack = metadata.substr(
      metadata.find("objectpath '") + 12, metadata.find('\'', metadata.find("objectpath '") + 12) -
                                              (metadata.find("objectpath '") + 12));
  const auto setPosition = [](const std::string& track, long long us) {
    return Gdbus({kPlayer + QStringLiteral(".SetPosition"),
                  QStringLiteral("objectpath '%1'").arg(QString::fromStdString(track)),
                  QString::number(us)});
  };
  EXPECT_EQ(setPosition(firstTrack, 60000000), "()\n");
  EXPECT_GE(PositionUs(), 60000000);
  EXPECT_LT(PositionUs(), 65000000);
  EXPECT_TRUE(MonitorShows(monitor, seen, "org.mpris.MediaPlayer2.Player.Seeked (int64 60"))
      << seen;
  EXPECT_EQ(Gdbus({kPlayer + QStringLiteral(".Seek"), QStringLiteral("int64 -30000000")}), "()\n");
  EXPECT_GE(PositionUs(), 30000000);
  EXPECT_LT(PositionUs(), 35000000);
  EXPECT_TRUE(MonitorShows(monitor, seen, "org.mpris.MediaPlayer2.Player.Seeked (int64 30"))
      << seen;
  setPosition("/org/mpris/MediaPlayer2/taktor/track/999", 1000000);
  EXPECT_GE(PositionUs(), 30000000);
  EXPECT_EQ(Property("PlaybackStatus"), Status("Playing"));

  // Next plays the queue's second song, under a track id of its own.
  Call("Next");
  const std::string next = Property("Metadata");
  EXPECT_NE(next.find("'xesam:title': <'Second song'>"), std::string::npos) << next;
  EXPECT_NE(next.find("second.rcp"), std::string::npos) << next;
  const auto trackId = [](const std::string& m) {
    const size_t at = m.find("'mpris:trackid'");
    return at == std::string::npos ? std::string() : m.substr(at, m.find('>', at) - at);
  };
  EXPECT_NE(trackId(next), trackId(metadata));
  EXPECT_EQ(Property("PlaybackStatus"), Status("Playing"));
  EXPECT_TRUE(MonitorShows(monitor, seen, "'xesam:title': <'Second song'>")) << seen;

  Call("Stop");
  EXPECT_EQ(Property("PlaybackStatus"), Status("Stopped"));
  EXPECT_TRUE(MonitorShows(monitor, seen, "'PlaybackStatus': <'Stopped'>")) << seen;
  // Stopped with a song, seeking chooses where the next play starts.
  EXPECT_EQ(Property("CanSeek"), "(<true>,)\n");
  for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl"}) {
    EXPECT_EQ(Property(can), "(<true>,)\n") << can;
  }

  // The application's own interface; Quit ends the program as File, Exit does.
  const QStringList get = {QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                           QStringLiteral("org.mpris.MediaPlayer2")};
  EXPECT_EQ(Gdbus(get + QStringList{QStringLiteral("Identity")}), "(<'Taktor'>,)\n");
  EXPECT_EQ(Gdbus(get + QStringList{QStringLiteral("DesktopEntry")}), "(<'taktor'>,)\n");
  EXPECT_TRUE(std::filesystem::exists(std::string(TAKTOR_SOURCE_DIR) +
                                      "/player/window/desktop/taktor.desktop"));
  Gdbus({QStringLiteral("org.mpris.MediaPlayer2.Quit")});
  ASSERT_TRUE(taktor.waitForFinished(20000));
  EXPECT_EQ(taktor.exitCode(), 0);
  monitor.kill();
  monitor.waitForFinished();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace taktor::window

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
