/*
 * Builds a dialog's controls from a template, keeps them in a map by id and turns button clicks
 * into commands. A derived dialog calls ReportClicks for an id; each click is then sent to the
 * dialog, whose event() tries the command dispatch before QDialog's own handling.
 */
#include "player/window/dialogs/template_dialog.h"

#include <QAbstractButton>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/window_look.h"
#include "player/window/dialogs/dialog_builder.h"
#include "player/window/dialogs/dialog_controls.h"
#include "player/window/templates/dialog_templates.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {

TemplateDialog::TemplateDialog(QWidget* owner, uint16_t templateId, RepeatClock* clock)
    : QDialog(owner) {
  controls_ = BuildDialog(*this, *LoadTemplate(templateId), PlayerDialogControls(clock));
  DressInButtonFace(*this);
}

QWidget* TemplateDialog::Control(uint16_t id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

bool TemplateDialog::event(QEvent* event) {
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  return QDialog::event(event);
}

void TemplateDialog::ReportClicks(uint16_t id) {
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
    connect(button, &QAbstractButton::clicked, this, [this, id] {
      SendCommand(this, id, CommandArg(ControlNotice{id, BN_CLICKED}));
    });
  }
}

bool EngineHasOptions(const player::EngineApi& engine) {
  constexpr uint16_t kApiWithOptions = 0x0032;
  // The null test must come first: an engine without this entry point counts as having no options.
  // Version 0x0031 fails, 0x0032 passes.
  return engine.TaktorGetAPIVersion != nullptr && engine.TaktorGetAPIVersion() >= kApiWithOptions;
}

}  // namespace taktor::window
