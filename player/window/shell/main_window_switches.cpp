// The main window's display switches, its system menu (the context menu while the menu bar is
// off) and its keys.
#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <algorithm>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/channel_panel.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/song_memo.h"
#include "player/window/shell/main_window.h"

namespace taktor::window {

namespace {

// Toolbar, title strip, status strip, channel panel (off unless the settings say so).
constexpr uint16_t kPanelSwitch[kPanelCount] = {0x0001, 0x0002, 0x0004, 0x0008};
constexpr uint16_t kSongMemoSwitch = 0x4000;
constexpr uint16_t kMenuSwitch = 0x8000;

bool Switch(const WindowState& state, uint16_t bit) {
  return (state.settings.displaySwitches & bit) != 0;
}

void SetSwitch(WindowState& state, uint16_t bit, bool on) {
  state.settings.displaySwitches = static_cast<uint16_t>(
      on ? state.settings.displaySwitches | bit : state.settings.displaySwitches & ~bit);
}

// The channel panel reaches the engine through the bound exports.
ChannelEngine BoundChannelEngine(WindowState& state) {
  ChannelEngine engine;
  engine.snapshot = [&state](TaktorChannelSnapshot& s) {
    return state.engine.TaktorGetLong != nullptr &&
           state.engine.TaktorGetLong(state.player.instance, PROP_CHANNEL_SNAPSHOT, &s) == 0;
  };
  engine.getLong = [&state](uint16_t id) {
    uint32_t value = 0;
    if (state.engine.TaktorGetLong == nullptr ||
        state.engine.TaktorGetLong(state.player.instance, id, &value) != 0) {
      value = 0;
    }
    return value;
  };
  engine.setLong = [&state](uint16_t id, uint32_t value) {
    if (state.engine.TaktorSetLong != nullptr) {
      state.engine.TaktorSetLong(state.player.instance, id, value);
    }
  };
  return engine;
}

bool CreatePanel(QWidget* window, WindowState& state, int index) {
  switch (index) {
    case kToolbarPanel:
      return CreateToolbar(window, state);
    case kTitlePanel:
      return CreateTitleStrip(window, state.panels);
    case kChannelPanel:
      return CreateChannelPanel(window, state.panels, BoundChannelEngine(state));
    default:
      return CreateStatusStrip(window, state.panels);
  }
}

}  // namespace

bool MainWindow::MenuBarShown() const {
  return menuWidget() != nullptr && !menuWidget()->isHidden();
}

void MainWindow::ApplyDisplaySwitches() {
  const bool menu = Switch(state_, kMenuSwitch);
  menuBar()->setVisible(menu);
  menu_->SetCheck(IDM_SWITCH_MENU, menu);
  for (int i = 0; i < kPanelCount; ++i) {
    const bool shown = Switch(state_, kPanelSwitch[i]);
    if (shown && Panel(i) == nullptr) {
      CreatePanel(this, state_, i);
    }
    LayoutPanels(this, state_.panels, i, shown);
    menu_->SetCheck(IDM_SWITCH_TOOLBAR + i, shown);
  }
  if (Switch(state_, kSongMemoSwitch) && songMemo_ == nullptr) {
    OpenSongMemo();
  }
  menu_->SetCheck(IDM_SWITCH_SONGMEMO, songMemo_ != nullptr);
}

void MainWindow::ToggleMenuBar() {
  SetSwitch(state_, kMenuSwitch, !Switch(state_, kMenuSwitch));
  ApplyDisplaySwitches();
}

void MainWindow::TogglePanel(int index) {
  const uint16_t bit = kPanelSwitch[index];
  if (PanelShown(index)) {
    LayoutPanels(this, state_.panels, index, false);
    menu_->SetCheck(IDM_SWITCH_TOOLBAR + index, false);
    SetSwitch(state_, bit, false);
  } else {
    if (Panel(index) == nullptr) {
      CreatePanel(this, state_, index);
    }
    LayoutPanels(this, state_.panels, index, true);
    menu_->SetCheck(IDM_SWITCH_TOOLBAR + index, true);
    SetSwitch(state_, bit, true);
  }
  if (index == kChannelPanel && PanelShown(kChannelPanel)) {
    // Wide enough for both columns, as far as the screen allows.
    FitWidthLimits();
    resize(std::max(width(), static_cast<int>(state_.panels.panelsMaxWidth)), height());
    ClampToScreen();
    RefreshChannelPanel(0);
  }
  if (index == kStatusPanel && PanelShown(kStatusPanel)) {
    // The strip shows the time now, not what it showed when it was hidden.
    state_.player.lastShownElapsedMs = 0xFFFFFFFF;
    RefreshTimeDisplay();
    RefreshMeasureDisplay(true);
  }
  UpdateRefreshTimer();
}

void MainWindow::ToggleSongMemo() {
  if (songMemo_ != nullptr) {
    delete songMemo_.data();
    SetSwitch(state_, kSongMemoSwitch, false);
  } else {
    OpenSongMemo();
    menu_->SetCheck(IDM_SWITCH_SONGMEMO, true);
    SetSwitch(state_, kSongMemoSwitch, true);
  }
}

// However it closes (its own close box, the menu, the end of the program), the memo window takes
// its check mark with it; only the menu's command clears the switch.
void MainWindow::OpenSongMemo() {
  songMemo_ = CreateSongMemo(
      this, state_.panels,
      [this]() -> const char* {
        const char* memo = nullptr;
        if (state_.player.SongLoaded && state_.engine.TaktorGetLong != nullptr) {
          state_.engine.TaktorGetLong(state_.player.instance, PROP_MEMO, &memo);
        }
        return memo;
      },
      [this] {
        songMemo_ = nullptr;
        if (menu_) {
          menu_->SetCheck(IDM_SWITCH_SONGMEMO, false);
        }
      });
}

void MainWindow::SystemCommand(uint16_t code) {
  switch (code) {
    case SC_RESTORE:
      showNormal();
      break;
    case SC_MINIMIZE:
      showMinimized();
      break;
    case SC_MAXIMIZE:
      showMaximized();
      break;
    case SC_CLOSE:
      close();
      break;
    default:
      break;
  }
}

bool MainWindow::ShowSystemMenu(const QPoint& globalPos) {
  if (MenuBarShown()) {
    return false;
  }
  menu_->SystemMenu()->popup(globalPos);
  return true;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (ShowSystemMenu(event->globalPos())) {
    event->accept();
  } else {
    event->ignore();
  }
}

// The menu items' keys work with the menu bar off as well; Space plays and pauses, and the menu
// key or Shift+F10 opens the system menu where the keyboard cannot reach a menu bar.
void MainWindow::SetupKeys() {
  for (QAction* item : menu_->KeyedItems()) {
    addAction(item);
  }
  auto* playPause = new QAction(this);
  playPause->setObjectName(QStringLiteral("PlayPause"));
  playPause->setShortcut(QKeySequence(Qt::Key_Space));
  connect(playPause, &QAction::triggered, this, [this] {
    if (!state_.player.SongLoaded || state_.engine.TaktorStatus == nullptr) {
      return;
    }
    const bool playing = state_.engine.TaktorStatus(state_.player.instance) == PLAY_RUNNING;
    HandleCommand(playing ? IDM_PAUSE : IDM_PLAY, 0);
  });
  addAction(playPause);
  // Left and right move 5 seconds, with Shift a measure; Home goes to the song's start.
  constexpr int kMoveMs = 5000;
  const struct {
    QKeySequence key;
    uint16_t command;
    int by;  // ms or measures from where the song stands; 0 with CMD_SEEK_MS: the start
  } moves[] = {{QKeySequence(Qt::Key_Left), CMD_SEEK_MS, -kMoveMs},
               {QKeySequence(Qt::Key_Right), CMD_SEEK_MS, kMoveMs},
               {QKeySequence(Qt::SHIFT | Qt::Key_Left), CMD_SEEK_MEASURE, -1},
               {QKeySequence(Qt::SHIFT | Qt::Key_Right), CMD_SEEK_MEASURE, 1},
               {QKeySequence(Qt::Key_Home), CMD_SEEK_MS, 0}};
  for (const auto& move : moves) {
    auto* action = new QAction(this);
    action->setShortcut(move.key);
    connect(action, &QAction::triggered, this, [this, move] {
      if (!state_.player.SongLoaded || state_.engine.TaktorGetLong == nullptr) {
        return;
      }
      const bool stopped = state_.engine.TaktorStatus(state_.player.instance) == PLAY_STOPPED;
      uint32_t elapsed = 0;
      uint16_t measure = 1;
      if (!stopped) {
        state_.engine.TaktorGetLong(state_.player.instance, PROP_ELAPSED_MS, &elapsed);
        state_.engine.TaktorGetWord(state_.player.instance, PROP_CURRENT_MEASURE, &measure);
      }
      const int64_t from = move.command == CMD_SEEK_MS ? int64_t{elapsed} : int64_t{measure};
      const int64_t least = move.command == CMD_SEEK_MS ? 0 : 1;
      const int64_t to = move.by == 0 ? 0 : std::max(least, from + move.by);
      HandleCommand(move.command, static_cast<intptr_t>(to));
    });
    addAction(action);
  }
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this,
            [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
  }
}

// A place saved on another screen layout, or at another scale, may lie off every screen now:
// the window moves onto the screen nearest to it, whole where it fits.
void MainWindow::ClampToScreen() {
  const QRect frame = frameGeometry();
  const QScreen* best = QGuiApplication::screenAt(frame.center());
  if (best == nullptr) {
    int nearest = -1;
    for (const QScreen* each : QGuiApplication::screens()) {
      const QRect area = each->availableGeometry();
      const int dx =
          std::max({area.left() - frame.center().x(), 0, frame.center().x() - area.right()});
      const int dy =
          std::max({area.top() - frame.center().y(), 0, frame.center().y() - area.bottom()});
      if (nearest < 0 || dx + dy < nearest) {
        nearest = dx + dy;
        best = each;
      }
    }
  }
  if (best == nullptr) {
    return;
  }
  const QRect area = best->availableGeometry();
  int left = std::min(frame.left(), area.right() + 1 - frame.width());
  int top = std::min(frame.top(), area.bottom() + 1 - frame.height());
  left = std::max(left, area.left());
  top = std::max(top, area.top());
  if (left != frame.left() || top != frame.top()) {
    move(left, top);
  }
}

}  // namespace taktor::window
