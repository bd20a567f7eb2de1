/*
 * Lets the user pick a device and its reset messages for each of two ports. Clicks and list
 * choices are sent to the dialog as commands, and HandleCommand passes them to the handlers. Each
 * entry of rows_ ties a port to its control ids and to selectedName, the device whose reset choice
 * the boxes show. SelectionChanged keeps that name and the boxes in step when the device changes.
 * Ok checks the devices against a fresh list, stores the ports and then ends through Cancel, which
 * stores the reset choices by device.
 */
#include "player/window/dialogs/port_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

#include "player/core/player_state.h"
#include "player/core/player_strings.h"
#include "player/core/settings/player_settings.h"
#include "player/core/text/cp932_to_utf8.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/dialogs/device_list_fetch.h"
#include "player/window/dialogs/dialog_controls.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/dialogs/sequence_option_dialog.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {
namespace {

// A device name for the eye: the system's names are UTF-8, older ones in the songs' code page.
QString DeviceNameText(const std::string& name) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The decoding happens in the conversion to QString, so the result must be a QString and not
  // auto: hasError() has nothing to report before it, and the temporary byte array is gone after
  // this statement.
  QString decoded = utf8(QByteArray::fromStdString(name));
  if (!utf8.hasError()) {
    return decoded;
  }
  return QString::fromStdString(player::Cp932ToUtf8(name.data(), name.size()));
}

std::string RecordName(const TaktorDeviceRecord& record) {
  // The name may fill its array with no terminator, so the length is bounded by the array's size.
  return std::string(record.name, strnlen(record.name, sizeof record.name));
}

void CopyPortName(char (&dst)[player::kDeviceNameSize], const std::string& name) {
  // One byte is kept for the terminator: a longer name is cut, an empty one gives an empty string.
  const size_t n = std::min(name.size(), player::kDeviceNameSize - 1);
  std::memcpy(dst, name.data(), n);
  dst[n] = '\0';
}

}  // namespace

PortSetupDialog::PortSetupDialog(QWidget* owner, WindowState& state)
    : TemplateDialog(owner, kPortSetupTemplate), state_(state) {
  // The ids must be in place before Connect and InitDialog, which find their controls through
  // rows_. The order GS, GM, All is the `kind` index that ResetBox, Choice and ShowChoice use.
  rows_[0] = {{}, ID_PORT_A_DEVICE, {ID_PORT_A_GS, ID_PORT_A_GM, ID_PORT_A_ALL}};
  rows_[1] = {{}, ID_PORT_B_DEVICE, {ID_PORT_B_GS, ID_PORT_B_GM, ID_PORT_B_ALL}};
  setObjectName(QStringLiteral("PortSetup"));
  Connect();
  InitDialog();
}

QComboBox* PortSetupDialog::DeviceBox(int port) const {
  return qobject_cast<QComboBox*>(Control(rows_[port].deviceBox));
}

QCheckBox* PortSetupDialog::ResetBox(int port, int kind) const {
  return qobject_cast<QCheckBox*>(Control(rows_[port].resetBoxes[kind]));
}

void PortSetupDialog::Connect() {
  for (uint16_t id : {ID_DIALOG_OK, ID_DIALOG_CANCEL, ID_PORT_MORE}) {
    ReportClicks(id);
  }
  for (int p = 0; p < 2; ++p) {
    const uint16_t box = rows_[p].deviceBox;
    // activated comes only from the user's choice, not from setCurrentIndex. Code that moves the
    // selection itself must therefore bring selectedName and the boxes up to date on its own.
    connect(DeviceBox(p), &QComboBox::activated, this, [this, box] {
      SendCommand(this, box, CommandArg(ControlNotice{box, CBN_SELCHANGE}));
    });
    for (uint16_t id : rows_[p].resetBoxes) {
      ReportClicks(id);
    }
  }
}

void PortSetupDialog::InitDialog() {
  if (!EngineHasOptions(state_.engine)) {
    Control(ID_PORT_MORE)->setEnabled(false);
  }
  FillDeviceBoxes();
  for (int p = 0; p < 2; ++p) {
    QComboBox* box = DeviceBox(p);
    if (box->count() > 0) {
      // The search goes by the raw name bytes kept as item data, not by the decoded text on show.
      const int found = box->findData(QByteArray(
          state_.settings.portName[p],
          static_cast<int>(strnlen(state_.settings.portName[p], player::kDeviceNameSize))));
      // A saved device that is no longer listed gives way to the first one.
      box->setCurrentIndex(found >= 0 ? found : 0);
      if (found < 0) {
        // The name is replaced before the flags are read, so the flags are those of the device now
        // shown.
        CopyPortName(state_.settings.portName[p], DeviceName(p));
      }
      player::ReadPortResetFlags(state_.settings.portName[p], &state_.settings.portResetFlags[p]);
    }
    rows_[p].selectedName = state_.settings.portName[p];
    ShowChoice(p, player::ResetChoiceOf(state_.settings.portResetFlags[p]));
  }
}

// Both lists hold the engine's devices in the engine's order; each entry keeps the device's
// name as the engine gave it.
void PortSetupDialog::FillDeviceBoxes() {
  for (int p = 0; p < 2; ++p) {
    QComboBox* box = DeviceBox(p);
    box->clear();
    for (const TaktorDeviceRecord& record : state_.player.deviceList.records) {
      const std::string name = RecordName(record);
      box->addItem(DeviceNameText(name), QByteArray::fromStdString(name));
    }
  }
}

std::string PortSetupDialog::DeviceName(int port) const {
  const QComboBox* box = DeviceBox(port);
  // An empty list has index -1 and gives an empty name, which Cancel takes as "nothing to store".
  if (box->currentIndex() < 0) {
    return {};
  }
  return box->currentData().toByteArray().toStdString();
}

player::ResetChoice PortSetupDialog::Choice(int port) const {
  return {ResetBox(port, 0)->isChecked(), ResetBox(port, 1)->isChecked(),
          ResetBox(port, 2)->isChecked()};
}

void PortSetupDialog::ShowChoice(int port, const player::ResetChoice& choice) {
  ResetBox(port, 0)->setChecked(choice.gs);
  ResetBox(port, 1)->setChecked(choice.gm);
  ResetBox(port, 2)->setChecked(choice.allControllers);
}

intptr_t PortSetupDialog::HandleCommand(uint16_t code, intptr_t lParam) {
  const uint16_t notification = ArgOf<ControlNotice>(lParam).notification;
  switch (code) {
    case ID_DIALOG_OK:
      Ok();
      return 0;
    case ID_DIALOG_CANCEL:
      Cancel();
      return 0;
    case ID_PORT_MORE:
      RunSequenceOptionDialog(this, state_);
      return 0;
    case ID_PORT_A_DEVICE:
    case ID_PORT_B_DEVICE:
      if (notification == CBN_SELCHANGE) {
        SelectionChanged(code == ID_PORT_A_DEVICE ? 0 : 1);
      }
      return 0;
    default:
      break;
  }
  // These range tests need each port's three reset ids to be consecutive, from GS to All.
  const bool resetBox = (code >= ID_PORT_A_GS && code <= ID_PORT_A_ALL) ||
                        (code >= ID_PORT_B_GS && code <= ID_PORT_B_ALL);
  if (resetBox && (notification == BN_CLICKED || notification == BN_DOUBLECLICKED)) {
    ResetBoxClicked(code);
  }
  return 0;
}

// The boxes belong to the device: the one left keeps its choice in the settings, the one chosen
// shows its own.
void PortSetupDialog::SelectionChanged(int port) {
  PortRow& row = rows_[port];
  // The boxes still show the choice of the device being left, so it must be written before
  // selectedName and the boxes change. Swapping the steps would store it under the new device's
  // name.
  if (!row.selectedName.empty()) {
    player::WriteDeviceResetChoice(row.selectedName.c_str(), Choice(port));
  }
  row.selectedName = DeviceName(port);
  uint32_t mask = 0;
  player::ReadPortResetFlags(row.selectedName.c_str(), &mask);
  ShowChoice(port, player::ResetChoiceOf(mask));
}

// Two ports on one device show one choice.
void PortSetupDialog::ResetBoxClicked(uint16_t id) {
  if (rows_[0].selectedName != rows_[1].selectedName) {
    return;
  }
  const int port = id >= ID_PORT_B_GS ? 1 : 0;
  // The distance from the port's first id is the kind: ID_PORT_A_GM gives 1. Port B's ids must lie
  // above port A's for the port test before it.
  const int kind = id - rows_[port].resetBoxes[0];
  // setChecked does not emit clicked, so the mirrored box does not send a command back.
  ResetBox(1 - port, kind)->setChecked(ResetBox(port, kind)->isChecked());
}

bool PortSetupDialog::DevicesStillThere() {
  // With no devices in either list there is nothing to check, and OK goes through.
  if (DeviceBox(0)->count() == 0 && DeviceBox(1)->count() == 0) {
    return true;
  }
  // The engine's list is renewed while the boxes still hold the old entries, so the loop compares
  // the old selections with the new records.
  FreeDeviceList(state_);
  FetchDeviceList(state_);
  bool there[2] = {false, false};
  for (const TaktorDeviceRecord& record : state_.player.deviceList.records) {
    for (int p = 0; p < 2; ++p) {
      there[p] = there[p] || RecordName(record) == DeviceName(p);
    }
  }
  if (there[0] && there[1]) {
    return true;
  }
  // Only one port is named even if both devices went: {true, false} gives port B, {false, false}
  // gives port A. The loop after the message handles both.
  const int gone = there[0] ? 1 : 0;
  const std::string text = "'" + DeviceName(gone) + "' is no longer there.\nChoose a device for " +
                           (gone == 0 ? "Logical Port A." : "Logical Port B.");
  ShowMessageBox(this, text.c_str(), player::kAppCaption, MB_OK | MB_ICONEXCLAMATION);
  // The lists afresh; a port whose device went shows the first one, and its boxes that one's.
  const std::string kept[2] = {DeviceName(0), DeviceName(1)};
  FillDeviceBoxes();
  for (int p = 0; p < 2; ++p) {
    QComboBox* box = DeviceBox(p);
    const int found = box->findData(QByteArray::fromStdString(kept[p]));
    box->setCurrentIndex(found >= 0 ? found : (box->count() > 0 ? 0 : -1));
    if (!there[p]) {
      // selectedName is still the vanished device here, so its reset choice is stored before the
      // boxes turn to the new selection.
      SelectionChanged(p);
    }
  }
  return false;
}

void PortSetupDialog::Ok() {
  // On false the dialog stays open with the fresh lists, and nothing has been copied to the ports
  // yet.
  if (!DevicesStillThere()) {
    return;
  }
  for (int p = 0; p < 2; ++p) {
    const std::string name = DeviceName(p);
    CopyPortName(state_.settings.portName[p], name);
    state_.settings.portResetFlags[p] = player::ResetMaskOf(Choice(p));
    player::WritePortChoice(p, state_.settings.portName[p], Choice(p));
  }
  Cancel();
}

// Cancel keeps the reset choices made in the dialog, not the ports' devices.
void PortSetupDialog::Cancel() {
  for (int p = 0; p < 2; ++p) {
    const std::string name = DeviceName(p);
    if (!name.empty()) {
      player::WriteDeviceResetChoice(name.c_str(), Choice(p));
    }
  }
  done(0);
}

// Unlike Cancel, this path does not write the boxes' present state.
void PortSetupDialog::reject() {
  done(0);
}

// Escape is the Cancel button's, as in every dialog of the player; the close box is not.
void PortSetupDialog::keyPressEvent(QKeyEvent* event) {
  // Without this branch QDialog would answer Escape with reject(), and the reset choices on show
  // would not be stored.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    SendCommand(this, ID_DIALOG_CANCEL, CommandArg(ControlNotice{ID_DIALOG_CANCEL, BN_CLICKED}));
    return;
  }
  QDialog::keyPressEvent(event);
}

void RunPortSetupDialog(QWidget* owner, WindowState& state) {
  PortSetupDialog dialog(owner, state);
  CentreOver(dialog, owner);
  dialog.exec();
}

}  // namespace taktor::window
