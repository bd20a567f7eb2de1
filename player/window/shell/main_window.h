// The main window "Taktor": it owns the three panels (toolbar, title strip, status strip), the
// song memo window and the menu bar, and its command handler decides how songs load, start,
// pause, stop and follow one another. Everything talks to it through the command dispatch.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "player/window/shell/command_dispatch.h"
#include "player/window/shell/main_menu.h"

namespace taktor::window {

// The handle under which the engine posts its notifications to the main window.
constexpr uint16_t kMainWindowHandle = 0x7A12;
// The longest wait between two refreshes of the time display while a song plays.
constexpr int kRefreshIntervalMs = 50;

class MainWindow : public QMainWindow, public CommandTarget {
  Q_OBJECT
 public:
  MainWindow();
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
  // Centres the window on the screen when no position was saved.
  void CenterMainWindow();

  MainMenu& Menu() { return *menu_; }
  bool RefreshTimerActive() const { return refresh_.isActive(); }
  // Set once Exit or the close box asked the program to end.
  bool QuitRequested() const { return quitRequested_; }

 signals:
  void quitRequested();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void LoadSong(const char* path);
  void OpenSongs();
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

  void ButtonDown(uint16_t button, uint16_t state);
  void SendToPanel(int index, uint16_t code, intptr_t lParam);
  void SendToTempoSpin(uint16_t code);
  void SetCaption();
  void FitWidthLimits();
  void FitTitleStripWidth();
  void RecordWindowRect();
  void UpdateRefreshTimer();

  QPointer<QWidget> songMemo_;
  std::unique_ptr<MainMenu> menu_;
  QTimer refresh_;
  bool quitRequested_ = false;
};

}  // namespace taktor::window
