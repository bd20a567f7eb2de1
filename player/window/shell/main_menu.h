// The menu bar of the main window: File, Play, Option and Help with the player's command ids.
// Items whose dialogs come later (Open, MIDI Port, the display switches) are present but greyed.
#pragma once

#include <QAction>
#include <QMenuBar>
#include <cstdint>
#include <functional>
#include <map>

namespace taktor::window {

// Menu command ids.
enum MenuId : uint16_t {
  IDM_OPEN = 1001,
  IDM_EXIT = 1999,
  IDM_STOP = 2001,
  IDM_PLAY = 2002,
  IDM_PAUSE = 2003,
  IDM_REWIND = 2011,
  IDM_SKIP = 2012,
  IDM_AUTO_REPEAT = 2020,
  IDM_MIDI_PORT = 8001,
  IDM_SWITCH_MENU = 8101,
  IDM_SWITCH_TOOLBAR = 8102,
  IDM_SWITCH_TITLEBAR = 8103,
  IDM_SWITCH_STATUSBAR = 8104,
  IDM_SWITCH_SONGMEMO = 8111,
  IDM_ABOUT = 9999,
};

class MainMenu {
 public:
  // Fills `bar`; each chosen item calls `command` with its id.
  MainMenu(QMenuBar* bar, std::function<void(uint16_t)> command);

  // The item of `id`, or nullptr.
  QAction* Item(uint16_t id) const;
  void SetCheck(uint16_t id, bool checked);
  // Stop, Play, Pause, Song Rewind and Song Skip; Auto Repeat is never greyed.
  void EnablePlayItems(bool enable);

 private:
  QAction* Add(QMenu* menu, const char* text, uint16_t id, bool enabled = true);
  std::function<void(uint16_t)> command_;
  std::map<uint16_t, QAction*> items_;
};

}  // namespace taktor::window
