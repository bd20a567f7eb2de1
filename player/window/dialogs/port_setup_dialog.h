// The "MIDI Outport Setup" dialog: maps the logical ports A and B each to one of the engine's
// output devices (in the engine's order) and chooses, per device, the reset messages it gets
// before a song. A device's reset choice is stored as soon as the user leaves it; OK stores the
// ports' devices, which take effect at the next play start. "&More" opens the sequence options.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "player/core/settings/dialog_settings.h"
#include "player/window/dialogs/template_dialog.h"
#include "player/window/state/window_state.h"

class QCheckBox;
class QComboBox;

namespace taktor::window {

class PortSetupDialog : public TemplateDialog {
  Q_OBJECT
 public:
  // `state` outlives the dialog.
  PortSetupDialog(QWidget* owner, WindowState& state);

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

  QComboBox* DeviceBox(int port) const;
  // The port's GS (0), GM (1) or All Controllers (2) box.
  QCheckBox* ResetBox(int port, int kind) const;
  // The device a port's reset boxes belong to now: its name as the engine lists it.
  const std::string& SelectedName(int port) const { return rows_[port].selectedName; }

 public slots:
  // The close box: the dialog ends and nothing is stored.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  WindowState& state_;
  struct PortRow {
    std::string selectedName;
    uint16_t deviceBox;
    std::array<uint16_t, 3> resetBoxes;
  };

  void Connect();
  void InitDialog();
  void FillDeviceBoxes();
  void SelectionChanged(int port);
  void ResetBoxClicked(uint16_t id);
  void Ok();
  void Cancel();
  // After OK: true when every port's device is still in the engine's list; otherwise the user
  // is told which is gone and the lists are filled afresh.
  bool DevicesStillThere();
  std::string DeviceName(int port) const;
  player::ResetChoice Choice(int port) const;
  void ShowChoice(int port, const player::ResetChoice& choice);

  std::array<PortRow, 2> rows_;
};

// Runs the dialog modal to `owner`, centred over it. The device list must be fresh.
void RunPortSetupDialog(QWidget* owner, WindowState& state);

}  // namespace taktor::window
