/*
 * Maps a dialog's id to the address of its constant template, which lives as long as the program,
 * so callers never free it; an unknown id gives nullptr.
 */
#include "player/window/templates/dialog_templates.h"

#include "player/window/templates/go_to_measure_ids.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {

const PanelTemplate* LoadDialogTemplate(uint16_t id) {
  switch (id) {
    case kOpenDialogTemplate:
      return &OpenDialogTemplate();
    case kPortSetupTemplate:
      return &PortSetupTemplate();
    case kSequenceOptionTemplate:
      return &SequenceOptionTemplate();
    case kGoToMeasureTemplate:
      return &GoToMeasureTemplate();
    default:
      return nullptr;
  }
}

}  // namespace taktor::window
