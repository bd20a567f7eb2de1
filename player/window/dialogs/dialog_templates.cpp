#include "player/window/dialogs/dialog_templates.h"

namespace taktor::window {

const PanelTemplate* LoadDialogTemplate(uint16_t id) {
  switch (id) {
    case kOpenDialogTemplate:
      return &OpenDialogTemplate();
    default:
      return nullptr;
  }
}

}  // namespace taktor::window
