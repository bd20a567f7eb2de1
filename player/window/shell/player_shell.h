// Start-up and shut-down of the player: settings, the engine library, the main window, the
// engine, the command line's songs; and, at the end, everything in the reverse order with the
// settings written last. A failing step tells the user and ends the program.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/core/binding/engine_binding.h"
#include "player/window/shell/engine_notify_bridge.h"
#include "player/window/shell/main_window.h"

namespace taktor::window {

// The client handle of every engine call.
constexpr uint16_t kPlayerClient = 0x7A11;

class PlayerShell {
 public:
  PlayerShell();
  ~PlayerShell();
  PlayerShell(const PlayerShell&) = delete;
  PlayerShell& operator=(const PlayerShell&) = delete;

  // Runs start-up with the songs and queue files of the command line. Returns nothing when the
  // window is up and the event loop should run; otherwise the program's exit code (start-up
  // failed and said why; nothing was written).
  std::optional<int> Start(const std::vector<std::string>& songs);
  // Ends a started player: closes the engine, frees its library, writes the settings. Returns
  // the exit code.
  int Shutdown();

  MainWindow* Window() const { return window_.get(); }
  // The window's state: settings, queue, engine entry points, panels. Lives as long as the
  // shell, so that shut-down writes the settings after the window is gone.
  WindowState& State() { return state_; }

 private:
  void FreeEngine();
  void ApplyEngineDefaults();

  WindowState state_;
  std::array<player::EngineBindingRow, player::kEngineBindingRows> table_{};
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<EngineNotifyBridge> bridge_;
  bool started_ = false;
};

}  // namespace taktor::window
