// The dialogs' templates, compiled into the program beside the panels' and read by the same
// reader (LoadTemplate).
#pragma once

#include <cstdint>

#include "player/window/templates/panel_template.h"

namespace taktor::window {

// The "Open - Sequence Play" dialog (kOpenDialogTemplate).
const PanelTemplate& OpenDialogTemplate();
// The "MIDI Outport Setup" dialog (kPortSetupTemplate).
const PanelTemplate& PortSetupTemplate();
// The "Sequence Option" dialog (kSequenceOptionTemplate).
const PanelTemplate& SequenceOptionTemplate();

// The "Go to Measure" dialog (kGoToMeasureTemplate).
const PanelTemplate& GoToMeasureTemplate();

// The dialog template with this id, or nullptr.
const PanelTemplate* LoadDialogTemplate(uint16_t id);

}  // namespace taktor::window
