#include "player/window/panels/title_bar.h"

#include <algorithm>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/panels.h"
#include "player/window/templates/panel_template.h"

namespace taktor::window {

QByteArray TitleLineText(const char* title, int size) {
  QByteArray text;
  if (title != nullptr && size > 0) {
    text = QByteArray(title, static_cast<qsizetype>(qstrnlen(title, static_cast<size_t>(size))));
  }
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
  return text;
}

TitleLine::TitleLine(uint16_t id, QWidget* parent) : QWidget(parent) {
  setProperty("controlId", id);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TitleLine::SetText(const QByteArray& bytes) {
  text_ = bytes;
  update();
}

void TitleLine::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), kWindowColour);
  painter.setPen(kWindowText);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setClipRect(rect().adjusted(1, 1, -1, -1));
  DrawCellText(painter, 3, (height() - g_panels.cellHeight) / 2, text_.constData(),
               static_cast<size_t>(text_.size()), kWindowText);
}

TitleBar::TitleBar(QWidget* client) : Panel(client) {
  setObjectName(QStringLiteral("TitleBar"));
  const PanelTemplate& tmpl = *LoadTemplate(kTitleTemplate);
  const int lineHeight = OneAndHalfCells();
  const int lineWidth = lineCells_ * g_panels.cellWidth;
  const int stripHeight = lineHeight + 8;
  setGeometry(0, g_panels.panels[kToolbarPanel].visibleHeight, client->width(), stripHeight);
  if (const TemplateItem* item = FindItemByClass(tmpl, nullptr, kClassEdit)) {
    line_ = new TitleLine(item->id, this);
    line_->setGeometry(8, (stripHeight - lineHeight) / 2, lineWidth, lineHeight);
  }
}

int TitleBar::PanelWidth() const {
  return lineCells_ * g_panels.cellWidth + 16;
}

// A character a cell (a full-width one takes two, as its two bytes), and one cell spare, as the
// line has for 64 characters.
void TitleBar::FitLineToText() {
  const int cells = std::max(kTitleLineCells, static_cast<int>(line_->Text().size()) + 1);
  if (cells == lineCells_) return;
  lineCells_ = cells;
  line_->resize(lineCells_ * g_panels.cellWidth, line_->height());
}

intptr_t TitleBar::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case CMD_FIT_WIDTH:
      setGeometry(0, g_panels.panels[kToolbarPanel].visibleHeight, ClientWidthOf(lParam).width,
                  height());
      return 0;
    case CMD_SET_SONG_TEXT:
      if (line_ != nullptr) {
        line_->SetText(TitleLineText(TextOf(lParam), titleSize_));
        FitLineToText();
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace taktor::window
