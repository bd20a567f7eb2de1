// The "Go to Measure" dialog (Play > Go to Measure...): one numeric field, filled with the
// measure the song stands at (1 while stopped) and selected, so that the first digit typed
// replaces it, for the measure to move to. OK gives that
// measure to the owner, which moves the play there (or, stopped, starts the next play there);
// Cancel and the close box give nothing.
#pragma once

#include <cstdint>

#include "player/window/dialogs/template_dialog.h"
#include "player/window/state/window_state.h"

namespace taktor::window {

class DegEdit;

class GoToMeasureDialog : public TemplateDialog {
  Q_OBJECT
 public:
  // `state` outlives the dialog.
  GoToMeasureDialog(QWidget* owner, WindowState& state);

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

  DegEdit* Field() const;
  // The measure chosen with OK; 0 until then, and after Cancel.
  uint16_t Chosen() const { return chosen_; }

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  uint16_t chosen_ = 0;
  bool typed_ = false;  // a key went to the field since the dialog opened
};

// Runs the dialog modal to `owner`, centred over it; the measure chosen, or 0.
uint16_t RunGoToMeasureDialog(QWidget* owner, WindowState& state);

}  // namespace taktor::window
