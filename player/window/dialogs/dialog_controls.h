// The controls of the port setup and sequence option dialogs that the dialog builder does not
// make itself: group boxes, the numeric edit control (DegEdit) and the spin control (3DSPIN).
#pragma once

#include <QWidget>

#include "player/window/controls/repeat_clock.h"
#include "player/window/dialogs/dialog_builder.h"

namespace taktor::window {

// A CustomControl for BuildDialog. The spins repeat on `clock` (a real clock when null), which
// must outlive them.
CustomControl PlayerDialogControls(RepeatClock* clock = nullptr);

// Places `dialog` centred over `owner`, as a window manager would (none does on a bare server).
void CentreOver(QWidget& dialog, const QWidget* owner);

}  // namespace taktor::window
