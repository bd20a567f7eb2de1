/*
 * Lays out and frames the text fields at the bottom of the client area. The constructor makes one
 * field for each static item of the status template, and LayoutFields walks that template again to
 * place them, so fields_ has to keep the template's order. A change of width arrives as
 * CMD_FIT_WIDTH and runs the layout again with wider margins. The fields hold the texts; the strip
 * adds the sunken frames around them.
 */
#include "player/window/panels/status_bar.h"

#include <algorithm>

#include "player/core/text/parse_int.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/cell_text_field.h"
#include "player/window/panels/panels.h"
#include "player/window/templates/panel_template.h"

namespace taktor::window {

namespace {

// The item's text gives the field's width in characters; 0, also the result for text without a
// number, marks the field that fills the rest.
int FieldCells(const TemplateItem& item) {
  int16_t value = 0;
  return player::ParseInt(item.text, &value) != nullptr ? value : 0;
}

}  // namespace

StatusBar::StatusBar(QWidget* client, PanelState& panels) : Panel(client, panels) {
  setObjectName(QStringLiteral("StatusBar"));
  const PanelTemplate& tmpl = *LoadTemplate(kStatusTemplate);
  const int stripHeight = panels_.cellHeight + 10;
  setGeometry(0, client->height() - stripHeight, client->width(), stripHeight);
  lowestId_ = 0xFFFF;
  for (const TemplateItem* item = FindItemByClass(tmpl, nullptr, kClassStatic); item != nullptr;
       item = FindItemByClass(tmpl, item, kClassStatic)) {
    const bool right = (item->style & SS_RIGHT) != 0;
    auto* field =
        new CellTextField(item->id, {kButtonFace, kButtonText, false, 0, right}, this, panels_);
    fields_.push_back(field);
    lowestId_ = std::min(lowestId_, item->id);
  }
  LayoutFields(client->width() - 4, 4, true);
}

void StatusBar::LayoutFields(int right, int restMargin, bool first) {
  const PanelTemplate& tmpl = *LoadTemplate(kStatusTemplate);
  const int cellWidth = panels_.cellWidth;
  const int y = (height() - panels_.cellHeight) / 2;
  const int mainWidth = width();
  size_t index = 0;
  for (const TemplateItem* item = FindItemByClass(tmpl, nullptr, kClassStatic);
       item != nullptr && index < fields_.size();
       item = FindItemByClass(tmpl, item, kClassStatic), ++index) {
    const int n = FieldCells(*item);
    // Half a cell stays free on each side. With 8-pixel cells, n = 5 and right = 396, fieldWidth
    // is 48, the field covers pixels 352 to 391 and the next one starts from right = 346.
    int fieldWidth = (n + 1) * cellWidth;
    if (n == 0) {
      // Uses up everything down to restMargin, so this item has to come last in the template. What
      // the fixed fields took before it becomes panelWidth_.
      fieldWidth = right - restMargin;
      if (first) {
        panelWidth_ = mainWidth - right - 4;
      }
    }
    CellTextField* field = fields_[index];
    field->setGeometry(right + cellWidth / 2 - fieldWidth, y, fieldWidth - cellWidth,
                       panels_.cellHeight);
    if (first) {
      field->setVisible(true);
    } else {
      // The rest field starts half a cell right of restMargin, so only its width can drop it.
      field->setVisible(field->x() >= 8 && field->width() >= 2 * cellWidth);
    }
    right -= fieldWidth + 2;
  }
  // The frames are painted by the strip, not by the fields, so moving a field means repainting the
  // strip.
  update();
}

CellTextField* StatusBar::Field(uint16_t id) const {
  for (CellTextField* field : fields_) {
    if (field->Id() == id) {
      return field;
    }
  }
  return nullptr;
}

CellTextField* StatusBar::TimeField() const {
  return Field(ID_TIME_FIELD);
}

void StatusBar::SetMeasureText(const QByteArray& text) {
  if (CellTextField* field = Field(ID_MEASURE_FIELD)) {
    field->SetText(text);
  }
}

intptr_t StatusBar::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case CMD_FIT_WIDTH: {
      const int clientHeight = parentWidget() != nullptr ? parentWidget()->height() : height();
      const int width = ClientWidthOf(lParam).width;
      setGeometry(0, clientHeight - height(), width, height());
      LayoutFields(width - 8, 8, false);
      return 0;
    }
    case CMD_SET_TIME_TEXT:
      return SendCommand(TimeField(), code, lParam);
    default:
      return 0;
  }
}

void StatusBar::paintEvent(QPaintEvent* event) {
  Panel::paintEvent(event);
  QPainter painter(this);
  // The sunken frame around each field shown.
  for (const CellTextField* field : fields_) {
    if (field->isHidden()) {
      continue;
    }
    const int l = field->x();
    const int t = field->y();
    const int r = l + field->width();
    const int b = t + field->height();
    painter.setPen(kButtonShadow);
    painter.drawLine(l - 3, t - 2, r + 2, t - 2);
    painter.drawLine(l - 3, t - 2, l - 3, b + 2);
    painter.setPen(kButtonHighlight);
    // Starts one pixel further right, which leaves the bottom left corner in the shadow colour.
    painter.drawLine(l - 2, b + 2, r + 2, b + 2);
    painter.drawLine(r + 2, t - 2, r + 2, b + 2);
  }
}

}  // namespace taktor::window
