// The main window's menus: the menu bar (File, Play, Option, Help) and, for a window whose menu
// bar is switched off, the system menu shown as the window's context menu, which carries the
// window's own items (Restore, Minimize, Maximize, Close) and then the player's. Both hold the
// same actions for the same ids, so a check mark or a greyed item shows alike in both.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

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
  IDM_GO_TO_MEASURE = 2030,
  IDM_MIDI_PORT = 8001,
  IDM_SWITCH_MENU = 8101,
  IDM_SWITCH_TOOLBAR = 8102,
  IDM_SWITCH_TITLEBAR = 8103,
  IDM_SWITCH_STATUSBAR = 8104,
  IDM_SWITCH_CHANNELS = 8105,
  IDM_SWITCH_SONGMEMO = 8111,
  IDM_ABOUT = 9999,
};

// The window's own commands of the system menu (moving and sizing are the window manager's).
enum SystemCommand : uint16_t {
  SC_MINIMIZE = 61472,
  SC_MAXIMIZE = 61488,
  SC_CLOSE = 61536,
  SC_RESTORE = 61728,
};

// Whether the dialogs behind File > Open... (and the toolbar's Open button) and Option > MIDI
// Port... exist yet: until they do, their items stay greyed.
inline constexpr bool kOpenDialogBuilt = true;
inline constexpr bool kPortDialogBuilt = true;

class MainMenu {
 public:
  // Fills `bar`; each chosen item calls `command` with its id, and each system item
  // `systemCommand` with its SC_ code.
  MainMenu(QMenuBar* bar, std::function<void(uint16_t)> command,
           std::function<void(uint16_t)> systemCommand);
  ~MainMenu();

  // The item of `id` in the menu bar (the system menu's has the same state), or nullptr.
  QAction* Item(uint16_t id) const;
  void SetCheck(uint16_t id, bool checked);
  void SetEnabled(uint16_t id, bool enabled);
  // Stop, Play, Pause, Song Rewind and Song Skip; Auto Repeat is never greyed.
  void EnablePlayItems(bool enable);
  // Song Rewind and Song Skip alone (they reach the queue also when no song is loaded).
  void EnableQueueSteps(bool enable);
  // The system menu with the player's items, for a window without its menu bar.
  QMenu* SystemMenu() const { return system_.get(); }
  // Every item with a key of its own, for the window to take also while the menu bar is off.
  std::vector<QAction*> KeyedItems() const;

 private:
  QAction* Add(QMenu* menu, const char* text, uint16_t id, bool enabled = true);
  void BuildSystemMenu(QMenu* play, QMenu* switches);

  std::function<void(uint16_t)> command_;
  std::function<void(uint16_t)> systemCommand_;
  std::map<uint16_t, QAction*> items_;
  std::multimap<uint16_t, QAction*> copies_;  // items of the system menu with their own text
  std::unique_ptr<QMenu> system_;
};

}  // namespace taktor::window
