// The toolbar (window class ToolBar): the transport buttons, the "TEMPO" label, the tempo field
// and the tempo spin. It turns its buttons' clicks into the main window's commands and carries out
// the main window's requests on its buttons and its tempo display.
#pragma once

#include <QLabel>
#include <map>

#include "player/window/commands/command_args.h"
#include "player/window/panels/panel_frame.h"

namespace taktor::window {

class BitmapButton;
class CellTextField;
class Spin;
class RepeatClock;

class ToolBar : public Panel {
  Q_OBJECT

 public:
  // Builds the toolbar from its template inside `client`; commands go to `mainWindow`.
  // `spinClock` drives the tempo spin's auto-repeat (a real clock when null).
  // `state` outlives the toolbar.
  ToolBar(QWidget* mainWindow, QWidget* client, WindowState& state,
          RepeatClock* spinClock = nullptr);

  int PanelWidth() const override { return panelWidth_; }
  int PanelHeight() const { return height(); }
  // The control with this id, nullptr when it was not made.
  QWidget* Control(uint16_t id) const;
  BitmapButton* Button(uint16_t id) const;
  Spin* TempoSpin() const;
  CellTextField* TempoField() const;

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 private:
  void SetButtonStates(uint16_t id, uint16_t state, bool repaintNow);
  void SetButtonUp(uint16_t id);
  void ButtonClicked(uint16_t notification, uint16_t id);
  void ShowTempo(ShownTempo tempo);

  QWidget* mainWindow_;
  WindowState& state_;
  std::map<uint16_t, QWidget*> controls_;
  int panelWidth_ = 0;
};

// The tempo text: "---" or "%3u" of the current tempo, then " / ---" or " / %3u" of the base
// tempo (both below 8 count as none).
QByteArray FormatTempoText(int16_t baseTempo, int16_t currentTempo);

}  // namespace taktor::window
