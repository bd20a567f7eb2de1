/*
 * Maps a template id to the address of its template, which the caller must not delete; an id not
 * listed here gives null.
 */
#include "player/window/dialogs/dialog_templates.h"

#include "player/window/dialogs/port_setup_ids.h"

namespace taktor::window {

const PanelTemplate* LoadDialogTemplate(uint16_t id) {
  switch (id) {
    case kOpenDialogTemplate:
      return &OpenDialogTemplate();
    case kPortSetupTemplate:
      return &PortSetupTemplate();
    case kSequenceOptionTemplate:
      return &SequenceOptionTemplate();
    default:
      return nullptr;
  }
}

}  // namespace taktor::window
