// The "Sequence Option" dialog, opened from the port setup's "&More": the engine's two timer
// periods, within the ranges the engine gives, its four option switches, and the endless-loop
// limit. Filled from the engine (the loop limit from the player's settings); OK applies them to
// the engine at once and stores the ones that differ from the settings file; Cancel and the
// close box change nothing. The S-MPU controls are greyed when no S-MPU interface is present.
#pragma once

#include <cstdint>

#include "player/window/controls/repeat_clock.h"
#include "player/window/dialogs/template_dialog.h"
#include "player/window/state/window_state.h"

namespace taktor::window {

class DegEdit;
class Spin;

class SequenceOptionDialog : public TemplateDialog {
  Q_OBJECT
 public:
  // `clock` drives the spins' repeat (a real clock when null); it must outlive the dialog.
  // `state` outlives the dialog.
  SequenceOptionDialog(QWidget* owner, WindowState& state, RepeatClock* clock = nullptr);

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

  DegEdit* Edit(uint16_t id) const;
  Spin* SpinOf(uint16_t id) const;

 public slots:
  void reject() override;

 private:
  WindowState& state_;
  void InitDialog();
  void FillNumber(uint16_t text, uint16_t spin, uint16_t edit, uint32_t range, uint16_t value);
  void SpinNotified(uint16_t spin, uint16_t notification);
  void Ok();

  bool filled_ = false;  // the engine answered; an older one leaves the dialog empty
};

// Runs the dialog modal to `owner`, centred over it.
void RunSequenceOptionDialog(QWidget* owner, WindowState& state);

}  // namespace taktor::window
