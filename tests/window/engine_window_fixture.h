// The main window with the real engine library on a manual clock and timer: songs built by code
// play to the "MIDI Recorder" device, whose file the test reads back, and the test moves time
// on and lets the window handle what the engine posted.
#pragma once

#include <QCoreApplication>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/manual_time.h"
#include "player/window/shell/player_shell.h"
#include "tests/window/window_fixture.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window::testing {

// Drops files on `window` as a file manager does.
void Drop(QWidget* window, const std::vector<std::string>& paths);

class EngineWindowTest : public WindowTest {
 protected:
  static constexpr uint32_t kStepMs = 5;

  void SetUp() override;
  void TearDown() override;

  // Writes Taktor.ini: both ports on the MIDI Recorder, Auto Play and Auto Repeat as given, the
  // engine's timer at its finest period.
  void Settings(bool autoPlay, bool autoRepeat);
  // A song of `notes` notes of `key`, each a quarter second long (one tick is one millisecond).
  std::string Song(const std::string& name, uint8_t key, int notes);
  // Starts the player with `songs` on its command line.
  void Start(const std::vector<std::string>& songs);
  // Moves time on by `ms` in small steps, handling the window's events after each.
  void Run(uint32_t ms);
  // Runs until `done` holds; false after `limitMs`.
  bool RunUntil(const std::function<bool()>& done, uint32_t limitMs);
  // Sends a command to the main window as a panel or the menu would.
  void Command(uint16_t code);

  uint32_t ElapsedMs() const;
  int16_t PlayState() const;
  // The song now loaded ("" when none), as its name without folder and extension.
  std::string LoadedSong() const;
  // How many songs the window asked the engine to load since Start().
  static int Loads();
  // The device counts the window asked TaktorPlay for since Start(), in order.
  static const std::vector<int16_t>& PlayPortCounts();
  // The keys of the note-ons in the recording, in order (read after Shutdown()).
  std::vector<uint8_t> RecordedKeys() const;

  // The running player's window state.
  WindowState& State() const { return shell_->State(); }

  platform::testing::ManualTime time_{1000};
  std::unique_ptr<PlayerShell> shell_;
  std::string recording_;
};

}  // namespace taktor::window::testing
