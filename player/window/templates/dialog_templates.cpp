#include "player/window/templates/dialog_templates.h"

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
    default:
      return nullptr;
  }
}

}  // namespace taktor::window
