/*
 * Runs the player shell inside the test process, with time moving only when the test advances it.
 * SetUp names the recording file and installs the manual clock; a test then writes its settings
 * and songs, and Start builds the shell and puts counting wrappers over two engine entries. Run
 * and RunUntil alternate a step of time with event handling, so work posted by one step is handled
 * before the next.
 */
#include "tests/window/engine_window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/window/commands/command_dispatch.h"

namespace taktor::window::testing {

void EngineWindowTest::SetUp() {
  WindowTest::SetUp();
  recording_ = PathOf("recording.mid");
  setenv("TAKTOR_RECORD_OUT", recording_.c_str(), 1);
  time_.Install();
}

// The shell goes first, while the variable and the base fixture's set-up are still in place.
void EngineWindowTest::TearDown() {
  shell_.reset();
  unsetenv("TAKTOR_RECORD_OUT");
  WindowTest::TearDown();
}

void EngineWindowTest::Settings(bool autoPlay, bool autoRepeat) {
  // [TaktorExDefault] has to stay last: tests append bare lines such as EndlessLoopPasses=0 to the
  // file, and these fall into its final section.
  WriteFile("Taktor.ini", std::string("[OutPort]\nPort A=MIDI Recorder\nPort B=MIDI Recorder\n") +
                              "[PlayMode]\nAutoPlay=" + (autoPlay ? "1" : "0") +
                              "\nAutoRepeat=" + (autoRepeat ? "1" : "0") +
                              "\n[TaktorExDefault]\nMMEPlayTimePeriod=1\n");
}

std::string EngineWindowTest::Song(const std::string& name, uint8_t key, int notes) {
  test::SongBuilder song;
  // At 250 beats a minute a beat lasts 240 ms, and it has 240 ticks, hence one millisecond a tick;
  // four notes 250 ticks apart take 1000 ms.
  song.Title(name).Timebase(240).Tempo(250);
  std::vector<test::Event> events;
  for (int i = 0; i < notes; ++i) {
    events.push_back(test::Note(key, 250, 200, 100));
  }
  song.Track(0).Events(events);
  std::string path = PathOf(name + ".rcp");
  const std::vector<uint8_t> bytes = song.Build();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

namespace {
// The wrappers are plain functions without a fixture to reach, so the saved entries and the counts
// live at file level and carry over between tests until Start resets them.
decltype(player::EngineApi::TaktorLoad) g_realLoad = nullptr;
int g_loads = 0;
int16_t CountedLoad(uint16_t client, const char* path) {
  ++g_loads;
  return g_realLoad(client, path);
}
decltype(player::EngineApi::TaktorPlay) g_realPlay = nullptr;
std::vector<int16_t> g_playCounts;
int16_t CountedPlay(uint16_t client, const int16_t* ids, int16_t count) {
  // Noted before the call, so a play the engine refuses is listed too.
  g_playCounts.push_back(count);
  return g_realPlay(client, ids, count);
}
}  // namespace

void Drop(QWidget* window, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) {
    urls << QUrl::fromLocalFile(QString::fromStdString(path));
  }
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  // A refused drag ends Drop here, and the window gets no drop, just as with a real drag.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
}

const std::vector<int16_t>& EngineWindowTest::PlayPortCounts() {
  return g_playCounts;
}

int EngineWindowTest::Loads() {
  return g_loads;
}

void EngineWindowTest::Start(const std::vector<std::string>& songs) {
  shell_ = std::make_unique<PlayerShell>();
  ASSERT_FALSE(shell_->Start(songs).has_value()) << (messages_.empty() ? "" : messages_[0].text);
  // Every load still reaches the engine; the test counts them on the way.
  g_realLoad = State().engine.TaktorLoad;
  // Reset after the shell has started: loads made inside its Start are not counted, those from the
  // event handling below are.
  g_loads = 0;
  State().engine.TaktorLoad = &CountedLoad;
  // Has to be read before the wrapper goes in; otherwise CountedPlay would call itself without
  // end.
  g_realPlay = State().engine.TaktorPlay;
  g_playCounts.clear();
  State().engine.TaktorPlay = &CountedPlay;
  QCoreApplication::processEvents();
}

void EngineWindowTest::Run(uint32_t ms) {
  // Time moves in whole steps, so a period is rounded up: Run(12) advances 15 ms.
  for (uint32_t t = 0; t < ms; t += kStepMs) {
    time_.Advance(kStepMs);
    QCoreApplication::processEvents();
  }
}

bool EngineWindowTest::RunUntil(const std::function<bool()>& done, uint32_t limitMs) {
  for (uint32_t t = 0; t < limitMs; t += kStepMs) {
    // Checked before each step, so a condition that already holds costs no time; the check after
    // the loop covers the last step.
    if (done()) {
      return true;
    }
    time_.Advance(kStepMs);
    QCoreApplication::processEvents();
  }
  return done();
}

void EngineWindowTest::Command(uint16_t code) {
  SendCommand(shell_->Window(), code, 0);
  QCoreApplication::processEvents();
}

uint32_t EngineWindowTest::ElapsedMs() const {
  uint32_t elapsed = 0;
  // The result code is ignored; elapsed stays 0 if the engine writes nothing.
  State().engine.TaktorGetLong(State().player.instance, PROP_ELAPSED_MS, &elapsed);
  return elapsed;
}

int16_t EngineWindowTest::PlayState() const {
  return State().engine.TaktorStatus(State().player.instance);
}

std::string EngineWindowTest::LoadedSong() const {
  if (!State().player.SongLoaded) {
    return "";
  }
  return std::filesystem::path(State().player.currentSongPath).stem().string();
}

std::vector<uint8_t> EngineWindowTest::RecordedKeys() const {
  test::SmfFile file;
  std::string error;
  std::vector<uint8_t> keys;
  EXPECT_TRUE(test::ReadSmfFile(recording_, &file, &error)) << error;
  for (const auto& track : file.tracks) {
    for (const test::SmfEvent& e : track) {
      // The mask drops the channel, so 0x91 counts as 0x90. A note-on with velocity 0 means
      // note-off and is left out. Keys come track by track, not merged by time.
      if (e.message.size() == 3 && (e.message[0] & 0xF0) == 0x90 && e.message[2] != 0) {
        keys.push_back(e.message[1]);
      }
    }
  }
  return keys;
}

}  // namespace taktor::window::testing
