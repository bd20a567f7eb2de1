/*
 * Asks for a measure number, starting from the one the song stands at. The constructor limits the
 * field to 1 to 9999, fills it and then watches its keys through the event filter. OK reads the
 * field into chosen_ and closes; every reject leaves 0 there. RunGoToMeasureDialog returns that
 * value once the modal loop ends, so 0 means no choice.
 */
#include "player/window/dialogs/go_to_measure_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <cstdio>

#include "player/core/binding/engine_api.h"
#include "player/window/commands/command_args.h"
#include "player/window/controls/deg_edit.h"
#include "player/window/dialogs/dialog_controls.h"
#include "player/window/templates/go_to_measure_ids.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {
namespace {

constexpr int16_t kFirstMeasure = 1;
constexpr int16_t kLastMeasure = 9999;

// The measure the song stands at; 1 while stopped or when the engine cannot say.
int16_t CurrentMeasure(const WindowState& state) {
  const player::EngineApi& engine = state.engine;
  if (!state.player.SongLoaded || engine.TaktorStatus == nullptr ||
      engine.TaktorGetWord == nullptr) {
    return kFirstMeasure;
  }
  if (engine.TaktorStatus(state.player.instance) == PLAY_STOPPED) {
    return kFirstMeasure;
  }
  uint16_t measure = kFirstMeasure;
  if (engine.TaktorGetWord(state.player.instance, PROP_CURRENT_MEASURE, &measure) != 0) {
    return kFirstMeasure;
  }
  if (measure < kFirstMeasure) {
    return kFirstMeasure;
  }
  // The limit is applied before the cast, as a uint16_t can exceed int16_t: 40000 gives 9999 and
  // not a negative number.
  return measure > kLastMeasure ? kLastMeasure : static_cast<int16_t>(measure);
}

}  // namespace

GoToMeasureDialog::GoToMeasureDialog(QWidget* owner, WindowState& state)
    : TemplateDialog(owner, kGoToMeasureTemplate) {
  setObjectName(QStringLiteral("GoToMeasure"));
  ReportClicks(ID_DIALOG_OK);
  ReportClicks(ID_DIALOG_CANCEL);
  DegEdit* field = Field();
  SendCommand(field, DEG_SET_RANGE, CommandArg(ValueRange{kFirstMeasure, kLastMeasure}));
  // Eight bytes are enough, since CurrentMeasure gives at most four digits.
  char number[8];
  std::snprintf(number, sizeof number, "%d", CurrentMeasure(state));
  field->SetWindowText(number);
  field->installEventFilter(this);
  field->setFocus(Qt::OtherFocusReason);
}

// The field types digits in from the right; the measure it opens with gives way to the first
// digit typed, as a selected text would.
bool GoToMeasureDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Field() && event->type() == QEvent::KeyPress && !typed_) {
    // Any first key sets the flag, so after Backspace or an arrow the opening number stays and
    // later digits are added to it.
    typed_ = true;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() == 1 && text[0].isDigit()) {
      // Only the old text is removed here; the key event goes on, and the field itself enters the
      // digit.
      Field()->SetWindowText("");
    }
  }
  return TemplateDialog::eventFilter(watched, event);
}

DegEdit* GoToMeasureDialog::Field() const {
  return qobject_cast<DegEdit*>(Control(ID_GOTO_MEASURE_FIELD));
}

intptr_t GoToMeasureDialog::HandleCommand(uint16_t code, intptr_t /*lParam*/) {
  switch (code) {
    case ID_DIALOG_OK:
      // The field is read before done(), while the dialog is still open.
      chosen_ = static_cast<uint16_t>(SendCommand(Field(), DEG_GET_VALUE, 0));
      done(1);
      return 0;
    case ID_DIALOG_CANCEL:
      reject();
      return 0;
    default:
      return 0;
  }
}

// QDialog sends Escape and the close box here too, so they clear the choice just as Cancel does.
void GoToMeasureDialog::reject() {
  chosen_ = 0;
  done(0);
}

uint16_t RunGoToMeasureDialog(QWidget* owner, WindowState& state) {
  GoToMeasureDialog dialog(owner, state);
  CentreOver(dialog, owner);
  dialog.exec();
  return dialog.Chosen();
}

}  // namespace taktor::window
