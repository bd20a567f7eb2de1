// What the window holds while it runs, in one object: the player's run-time state and
// settings, the play queue, the engine's entry points and the panels' slots, font and cell. The
// player shell owns it for the program's life (start-up fills it before the main window exists,
// shut-down writes the settings after the window is gone) and hands it to the main window,
// which passes it on to the panels and dialogs it makes. A new part of the window adds its
// record here.
#pragma once

#include <cstdint>
#include <memory>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/core/queue/play_queue.h"

class QFont;
class QWidget;

namespace taktor::window {

// One stacked panel of the main window (toolbar, title strip, status strip, channel panel).
struct PanelSlot {
  QWidget* window = nullptr;  // none before it was created
  int16_t visibleHeight = 0;  // its height while shown, 0 while hidden
  int16_t width = 0;          // the width its contents need
  int16_t height = 0;
};

struct PanelState {
  PanelSlot panels[4];            // toolbar, title strip, status strip, channel panel
  int16_t panelsMaxWidth = 0;     // the widest shown panel (the toolbar's width when neither the
                                  // toolbar nor the title strip is shown)
  int16_t panelsTotalHeight = 0;  // the heights of the shown panels
  std::shared_ptr<const QFont> font;  // the panel font; none before LoadPanelFont
  int16_t cellWidth = 0;              // the panel font's cell: the size of "9"
  int16_t cellHeight = 0;
};

struct WindowState {
  player::PlayerState player;
  player::PlayerSettings settings;
  player::PlayQueue queue;
  player::EngineApi engine;  // filled when the engine library is bound
  PanelState panels;
};

}  // namespace taktor::window
