// The main window "Taktor": it owns the three panels (toolbar, title strip, status strip), the
// song memo window and the menu bar, and its command handler decides how songs load, start,
// pause, stop and follow one another. Everything talks to it through the command dispatch.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "player/window/commands/command_dispatch.h"
#include "player/window/shell/main_menu.h"
#include "player/window/state/window_state.h"

namespace taktor::window {

// The handle under which the engine posts its notifications to the main window.
constexpr uint16_t kMainWindowHandle = 0x7A12;
// The longest wait between two refreshes of the time display while a song plays.
constexpr int kRefreshIntervalMs = 50;

// "NAME: REASON" for a song the engine would not load.
std::string LoadFailureText(const char* path, int16_t rc);

class MainWindow : public QMainWindow, public CommandTarget {
  Q_OBJECT
 public:
  // `state` is the window's state for the program's life; it outlives the window.
  explicit MainWindow(WindowState& state);
  ~MainWindow() override;

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

  // Builds the toolbar, the title strip and the status strip, applies the display switches and
  // takes the saved place (the work of window creation). False when the toolbar or the title
  // strip could not be made.
  bool CreatePanels();
  // Panel 0 (toolbar), 1 (title strip) or 2 (status strip); nullptr when not made.
  QWidget* Panel(int index) const;
  bool PanelShown(int index) const;
  QWidget* SongMemoWindow() const { return songMemo_; }

  // Refreshes the status strip's time (when the second changed) and measure fields.
  void RefreshTimeDisplay();
  void RefreshMeasureDisplay(bool force);
  // The channel panel's meters, names and boxes from the engine's snapshot, `elapsedMs` after
  // the last refresh (shown only).
  void RefreshChannelPanel(uint32_t elapsedMs);
  // The pass of the song's endless loop, from its second on ("x2"), in the strip's empty field.
  void RefreshPassDisplay();
  // Centres the window on the screen when no position was saved.
  void CenterMainWindow();
  // Brings a window placed off every screen (a place saved at another layout or scale) onto the
  // nearest one, whole where it fits.
  void ClampToScreen();

  MainMenu& Menu() { return *menu_; }
  WindowState& State() { return state_; }
  const WindowState& State() const { return state_; }
  bool MenuBarShown() const;

  // The display switches: panels, memo window and menu bar as the mask says, and the commands
  // that flip them (the window's height follows the panels shown).
  void ApplyDisplaySwitches();
  void ToggleMenuBar();
  void TogglePanel(int index);
  void ToggleSongMemo();
  // The window's own commands of the system menu (SC_RESTORE, SC_MINIMIZE, ...).
  void SystemCommand(uint16_t code);
  // Shows the system menu at `globalPos` when the menu bar is off; false when it is on.
  bool ShowSystemMenu(const QPoint& globalPos);
  // The next CMD_LOAD_SONG is a song the user chose by hand (a drop, the open dialog): a song
  // that cannot be loaded is then also told in a message box.
  void LoadNextByHand() { loadByHand_ = true; }
  bool RefreshTimerActive() const { return refresh_.isActive(); }
  // Set once Exit or the close box asked the program to end.
  bool QuitRequested() const { return quitRequested_; }

 signals:
  void quitRequested();
  // After every command the window handled, nested ones included.
  void commandHandled(uint16_t code);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void RunCommand(uint16_t code, intptr_t lParam);
  bool RunWindowCommand(uint16_t code);
  void RunEngineCommand(uint16_t code, intptr_t lParam);
  void LoadSong(const char* path);
  void ShowLoadFailure(int16_t rc, bool byHand);
  void ShowLoadedSong(uint16_t client);
  void OpenSongs();
  void PortSetup();
  void GoToMeasure();
  void StartSong();
  void NextSong();
  void StopCommand();
  void RewindSong();
  void SkipSong();
  void TempoSpinChanged();
  void ToggleAutoRepeat();
  void AboutBox();
  void Exit();
  void SongEnded();
  void TempoChanged();
  void OpenSongMemo();
  void ReportLoadFailure(const char* path, int16_t rc);
  void ClearLoadFailure();
  void GoOnAfterFailedLoad();
  void SetupKeys();

  void ButtonDown(uint16_t button, uint16_t state);
  void SendToPanel(int index, uint16_t code, intptr_t lParam);
  void SendToTempoSpin(uint16_t code);
  void SetCaption();
  void FitWidthLimits();
  void FitTitleStripWidth();
  void RecordWindowRect();
  void UpdateRefreshTimer();

  WindowState& state_;
  QPointer<QWidget> songMemo_;
  std::unique_ptr<MainMenu> menu_;
  QTimer refresh_;
  bool quitRequested_ = false;
  bool loadByHand_ = false;
  bool loadWaits_ = false;  // the load in hand is the queue's first song, loaded and not started
  bool failedLoadWaited_ = false;
  int badInRow_ = 0;
  uint16_t lastShownPass_ = 0;  // songs that could not be loaded, one after another
};

}  // namespace taktor::window
