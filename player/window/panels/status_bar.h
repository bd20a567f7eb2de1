// The status strip (window class StatusBar): sunken fields laid out from right to left, the play
// time (1100), the measure (1099) and two that stay empty (1098, and 1097 which takes the rest).
// A strip too narrow for a field drops that field, the rest field first.
#pragma once

#include <vector>

#include "player/window/panels/panel_frame.h"

namespace taktor::window {

class CellTextField;

class StatusBar : public Panel {
  Q_OBJECT

 public:
  StatusBar(QWidget* client, PanelState& panels);

  int PanelWidth() const override { return panelWidth_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  uint16_t LowestFieldId() const { return lowestId_; }
  CellTextField* Field(uint16_t id) const;
  CellTextField* TimeField() const;
  // The measure field's text (as a static control's text is set).
  void SetMeasureText(const QByteArray& text);

  // CMD_FIT_WIDTH (lays the fields out again) and CMD_SET_TIME_TEXT (passed to the time field).
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void LayoutFields(int right, int restMargin, bool first);

  std::vector<CellTextField*> fields_;  // in template order
  uint16_t lowestId_ = 0;
  int panelWidth_ = 0;
};

}  // namespace taktor::window
