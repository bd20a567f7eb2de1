/*
 * Edits the engine's timer periods and option switches and the player's loop limit. InitDialog
 * fills the controls from the engine and the settings, and filled_ records that this happened.
 * While the dialog is open, SpinNotified keeps each spin and its number field in step. Ok reads
 * the fields and boxes back, hands the values to the engine and has the settings file updated;
 * without filled_ it only closes the dialog. Every way out ends with done(1).
 */
#include "player/window/dialogs/sequence_option_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <array>
#include <cstdio>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/core/player_strings.h"
#include "player/core/settings/dialog_settings.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/deg_edit.h"
#include "player/window/controls/spin.h"
#include "player/window/dialogs/dialog_controls.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {
namespace {

// Each spin and the field it steps.
struct NumberPair {
  uint16_t spin, edit;
};
// HandleCommand recognises a spin by this table and SpinNotified finds its field here, so a spin
// without a row gets no response.
constexpr std::array<NumberPair, 4> kPairs = {{{ID_OPTION_MME_SPIN, ID_OPTION_MME_PERIOD},
                                               {ID_OPTION_SMPU_SPIN, ID_OPTION_SMPU_PERIOD},
                                               {ID_OPTION_LOOP_SPIN, ID_OPTION_LOOP_PASSES},
                                               {ID_OPTION_FADE_SPIN, ID_OPTION_FADE_SECONDS}}};

// The option switches: box, engine bit, settings key.
struct OptionBox {
  uint16_t box;
  uint32_t bit;
  uint16_t key;
};
// InitDialog and Ok both walk this table, so one row is enough to show a switch, send its bit and
// store its key.
constexpr std::array<OptionBox, 4> kOptionBoxes = {{
    {ID_OPTION_NOTE_OFF, OPT_NOTE_OFF_8N, player::STR_KEY_NOTE_OFF_8N},
    {ID_OPTION_ALL_NOTES_OFF, OPT_ALL_NOTES_OFF, player::STR_KEY_ALL_NOTE_OFF},
    {ID_OPTION_ACTIVE_SENSING, OPT_ACTIVE_SENSING, player::STR_KEY_ACTIVE_SENSING},
    {ID_OPTION_RETRIGGER, OPT_RETRIGGER, player::STR_KEY_RETRIGGER},
}};

// What only the S-MPU path uses.
constexpr std::array<uint16_t, 7> kSmpuControls = {
    ID_OPTION_SMPU_GROUP,    ID_OPTION_SMPU_TEXT,      ID_OPTION_SMPU_PERIOD, ID_OPTION_SMPU_SPIN,
    ID_OPTION_ALL_NOTES_OFF, ID_OPTION_ACTIVE_SENSING, ID_OPTION_RETRIGGER};

uint32_t Range(int16_t minimum, int16_t maximum) {
  return RangeWord({minimum, maximum});
}

// The label's two "%2d" take the range's ends, each right-aligned in two places.
QString WithRange(const QString& text, uint32_t range) {
  QString result = text;
  // Each replacement removes one placeholder, so the next search finds the following one. With the
  // range 1 to 20, "%2d-%2d" becomes " 1-20". A label with fewer placeholders takes only as many
  // ends as it has room for.
  for (const int16_t end : {ArgOf<ValueRange>(range).minimum, ArgOf<ValueRange>(range).maximum}) {
    const int at = result.indexOf(QStringLiteral("%2d"));
    if (at < 0) {
      break;
    }
    result.replace(at, 3, QString::asprintf("%2d", end));
  }
  return result;
}

uint16_t ProfileKeyValue(int16_t value) {
  // The bit pattern is kept: -1 becomes 65535, and the cast to int16_t in FillNumber turns it back
  // into -1.
  return static_cast<uint16_t>(value);
}

}  // namespace

SequenceOptionDialog::SequenceOptionDialog(QWidget* owner, WindowState& state, RepeatClock* clock)
    : TemplateDialog(owner, kSequenceOptionTemplate, clock), state_(state) {
  setObjectName(QStringLiteral("SequenceOption"));
  ReportClicks(ID_DIALOG_OK);
  ReportClicks(ID_DIALOG_CANCEL);
  InitDialog();
}

DegEdit* SequenceOptionDialog::Edit(uint16_t id) const {
  return qobject_cast<DegEdit*>(Control(id));
}

Spin* SequenceOptionDialog::SpinOf(uint16_t id) const {
  return qobject_cast<Spin*>(Control(id));
}

void SequenceOptionDialog::InitDialog() {
  // Leaving here keeps filled_ false, which is what stops Ok from writing the unfilled controls to
  // the engine and the settings.
  if (!EngineHasOptions(state_.engine)) {
    return;
  }
  filled_ = true;
  const uint16_t client = state_.player.instance;
  uint32_t range = 0;
  uint16_t value = 0;
  state_.engine.TaktorGetLong(client, PROP_MME_PERIOD_RANGE, &range);
  state_.engine.TaktorGetWord(client, PROP_MME_PLAY_TIME_PERIOD, &value);
  FillNumber(ID_OPTION_MME_TEXT, ID_OPTION_MME_SPIN, ID_OPTION_MME_PERIOD, range, value);
  // Cleared again so that a read that sets nothing shows zeros, not the MME numbers left from
  // above.
  range = 0;
  value = 0;
  state_.engine.TaktorGetLong(client, PROP_SMPU_PERIOD_RANGE, &range);
  state_.engine.TaktorGetWord(client, PROP_SMPU_PARSE_TIME_PERIOD, &value);
  FillNumber(ID_OPTION_SMPU_TEXT, ID_OPTION_SMPU_SPIN, ID_OPTION_SMPU_PERIOD, range, value);
  FillNumber(ID_DIALOG_NONE, ID_OPTION_LOOP_SPIN, ID_OPTION_LOOP_PASSES,
             Range(0, player::kMaxLoopPasses), state_.settings.loopPasses);
  FillNumber(ID_DIALOG_NONE, ID_OPTION_FADE_SPIN, ID_OPTION_FADE_SECONDS,
             Range(0, player::kMaxLoopFadeSeconds), state_.settings.loopFadeSeconds);

  uint32_t mask = 0;
  state_.engine.TaktorGetLong(client, PROP_OPTION_MASK, &mask);
  for (const OptionBox& option : kOptionBoxes) {
    qobject_cast<QCheckBox*>(Control(option.box))->setChecked((mask & option.bit) != 0);
  }
  uint16_t available = 0;
  state_.engine.TaktorGetWord(client, PROP_DEVICE_FLAGS, &available);
  // Either interface bit is enough to keep the controls enabled. Greyed controls keep the values
  // filled in above, and Ok reads them like the others.
  if ((available & (DEV_SMPU1 | DEV_SMPU2)) == 0) {
    for (uint16_t id : kSmpuControls) {
      Control(id)->setEnabled(false);
    }
  }
}

void SequenceOptionDialog::FillNumber(uint16_t text, uint16_t spin, uint16_t edit, uint32_t range,
                                      uint16_t value) {
  // An id with no label behind it skips this step, so rows without a range text can use the same
  // method.
  if (auto* label = qobject_cast<QLabel*>(Control(text))) {
    label->setText(WithRange(label->text(), range));
  }
  SpinOf(spin)->SetRange(range);
  SendCommand(Edit(edit), DEG_SET_RANGE, static_cast<intptr_t>(range));
  SpinOf(spin)->SetValue(static_cast<int16_t>(value));
  // Eight bytes are enough: the longest 16-bit value, "-32768", takes seven with its terminator.
  char number[8];
  std::snprintf(number, sizeof number, "%d", static_cast<int16_t>(value));
  Edit(edit)->SetWindowText(number);
}

intptr_t SequenceOptionDialog::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case ID_DIALOG_OK:
      Ok();
      return 0;
    case ID_DIALOG_CANCEL:
      done(1);
      return 0;
    default:
      break;
  }
  for (const NumberPair& pair : kPairs) {
    if (code == pair.spin) {
      SpinNotified(code, ArgOf<ControlNotice>(lParam).notification);
    }
  }
  return 0;
}

// The spin steps from what its field shows, and the field shows where the spin went.
void SequenceOptionDialog::SpinNotified(uint16_t spinId, uint16_t notification) {
  // HandleCommand calls this only for ids from kPairs, so the search finds a pair and the use of
  // it below needs no null test.
  const NumberPair* pair = nullptr;
  for (const NumberPair& p : kPairs) {
    if (p.spin == spinId) {
      pair = &p;
    }
  }
  Spin* spin = SpinOf(spinId);
  DegEdit* edit = Edit(pair->edit);
  // After a step the value goes from spin to field; before a step it goes from field to spin. If
  // the spin stands at 10 and the user has typed 40, the step starts from 40.
  if (notification == SPIN_CHANGED) {
    SendCommand(edit, DEG_SET_VALUE, ValueArg(spin->Value()));
  } else if (notification == SPIN_BEFORE_STEP) {
    edit->setFocus(Qt::OtherFocusReason);
    spin->SetValue(static_cast<int16_t>(SendCommand(edit, DEG_GET_VALUE, 0)));
  } else {
    return;
  }
  // repaint() draws at once instead of waiting for the event loop, so the number keeps up with the
  // spin.
  edit->repaint();
}

void SequenceOptionDialog::Ok() {
  // done() hides the dialog but does not destroy it: it lives on the stack of
  // RunSequenceOptionDialog, so its controls can still be read below.
  done(1);
  // An engine that could not fill the dialog gets nothing from it either.
  if (!filled_) {
    return;
  }
  const uint16_t client = state_.player.instance;
  // The value is read from the field and not from the spin, so a number typed without a step
  // counts too.
  const auto value = [this](uint16_t id) {
    return static_cast<int16_t>(SendCommand(Edit(id), DEG_GET_VALUE, 0));
  };
  const uint16_t mme = ProfileKeyValue(value(ID_OPTION_MME_PERIOD));
  state_.engine.TaktorSetWord(client, PROP_MME_PLAY_TIME_PERIOD, mme);
  player::WriteIfChanged(player::STR_SECTION_ENGINE_DEFAULT, player::STR_KEY_MME_PLAY_PERIOD, mme);
  const uint16_t smpu = ProfileKeyValue(value(ID_OPTION_SMPU_PERIOD));
  state_.engine.TaktorSetWord(client, PROP_SMPU_PARSE_TIME_PERIOD, smpu);
  player::WriteIfChanged(player::STR_SECTION_ENGINE_DEFAULT, player::STR_KEY_SMPU_PARSE_PERIOD,
                         smpu);
  // The mask is built up from zero, so an unticked box clears its bit in the engine.
  uint32_t mask = 0;
  for (const OptionBox& option : kOptionBoxes) {
    const bool on = qobject_cast<QCheckBox*>(Control(option.box))->isChecked();
    if (on) {
      mask |= option.bit;
    }
    player::WriteIfChanged(player::STR_SECTION_ENGINE_DEFAULT, option.key, on ? 1 : 0);
  }
  state_.engine.TaktorSetLong(client, PROP_OPTION_MASK, mask);

  // The loop limit is the player's: every play start hands it to the engine.
  state_.settings.loopPasses = ProfileKeyValue(value(ID_OPTION_LOOP_PASSES));
  // Both limits go into the settings first; the engine and the file are then given those same
  // stored values.
  state_.settings.loopFadeSeconds = ProfileKeyValue(value(ID_OPTION_FADE_SECONDS));
  state_.engine.TaktorSetWord(client, PROP_LOOP_PASSES, state_.settings.loopPasses);
  state_.engine.TaktorSetWord(client, PROP_LOOP_FADE_SECONDS, state_.settings.loopFadeSeconds);
  player::WriteIfChanged(player::STR_SECTION_ENGINE_DEFAULT, player::STR_KEY_LOOP_PASSES,
                         state_.settings.loopPasses);
  player::WriteIfChanged(player::STR_SECTION_ENGINE_DEFAULT, player::STR_KEY_LOOP_FADE,
                         state_.settings.loopFadeSeconds);
}

// The result is 1 here as it is for OK, so it cannot tell the two apart; RunSequenceOptionDialog
// ignores it.
void SequenceOptionDialog::reject() {
  done(1);
}

void RunSequenceOptionDialog(QWidget* owner, WindowState& state) {
  SequenceOptionDialog dialog(owner, state);
  CentreOver(dialog, owner);
  dialog.exec();
}

}  // namespace taktor::window
