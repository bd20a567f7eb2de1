// A dialog built from its compiled template, whose controls report to it through the command
// dispatch as a control tells its dialog: the command is the control's id, lParam
// a ControlNotice {id, notification}. The base of the port setup and sequence option dialogs.
#pragma once

#include <QDialog>
#include <cstdint>
#include <map>

#include "player/window/commands/command_dispatch.h"
#include "player/window/controls/repeat_clock.h"
#include "player/window/state/window_state.h"

namespace taktor::window {

class TemplateDialog : public QDialog, public CommandTarget {
  Q_OBJECT
 public:
  // The control of `id`, or nullptr.
  QWidget* Control(uint16_t id) const;

 protected:
  // Builds the controls of template `templateId` in the dialogs' grey; the spins repeat on
  // `clock` (a real clock when null), which must outlive the dialog.
  TemplateDialog(QWidget* owner, uint16_t templateId, RepeatClock* clock = nullptr);

  bool event(QEvent* event) override;
  // The push button or check box `id` reports each click.
  void ReportClicks(uint16_t id);

 private:
  std::map<uint16_t, QWidget*> controls_;
};

// True when the bound engine knows the timer periods, their ranges and the device list (API
// version 0.50 and later).
bool EngineHasOptions(const player::EngineApi& engine);

}  // namespace taktor::window
