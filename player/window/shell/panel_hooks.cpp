/*
 * Keeps one process-wide set of panel makers and finds controls inside a panel by their id
 * property.
 */
#include "player/window/shell/panel_hooks.h"

#include <QVariant>
#include <utility>

namespace taktor::window {

namespace {
PanelHooks& Hooks() {
  static PanelHooks hooks;
  return hooks;
}
}  // namespace

void SetPanelHooks(PanelHooks hooks) {
  Hooks() = std::move(hooks);
}

const PanelHooks& CurrentPanelHooks() {
  return Hooks();
}

QWidget* FindControl(QWidget* panel, int id) {
  if (panel == nullptr) return nullptr;
  for (QWidget* child : panel->findChildren<QWidget*>()) {
    const QVariant value = child->property("controlId");
    // An unset property is an invalid QVariant whose toInt() is 0; without isValid(), id 0 would
    // match such a child.
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

}  // namespace taktor::window
