/*
 * Shows the song title in a bordered line that widens for long titles. CMD_SET_SONG_TEXT brings a
 * pointer: TitleLineText copies the usable bytes, TitleLine keeps and paints them, and
 * FitLineToText then sets the line's width in cells. SetTitleSize has to be called before that
 * command, because the size is read when the title arrives. The strip takes its top from the
 * toolbar's visibleHeight, both when it is made and on each CMD_FIT_WIDTH.
 */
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
  // Cutting single bytes cannot split a full-width character: in code page 932 its second byte is
  // never a blank or a tab.
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
    text.chop(1);
  }
  return text;
}

TitleLine::TitleLine(uint16_t id, QWidget* parent, const PanelState& panels)
    : QWidget(parent), panels_(panels) {
  setProperty("controlId", id);
  // paintEvent fills the whole rectangle, so Qt need not erase it first.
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
  DrawCellText(painter, panels_, 3, (height() - panels_.cellHeight) / 2, text_.constData(),
               static_cast<size_t>(text_.size()), kWindowText);
}

TitleBar::TitleBar(QWidget* client, PanelState& panels) : Panel(client, panels) {
  setObjectName(QStringLiteral("TitleBar"));
  const PanelTemplate& tmpl = *LoadTemplate(kTitleTemplate);
  const int lineHeight = OneAndHalfCells(panels_);
  const int lineWidth = lineCells_ * panels_.cellWidth;
  const int stripHeight = lineHeight + 8;
  setGeometry(0, panels_.panels[kToolbarPanel].visibleHeight, client->width(), stripHeight);
  if (const TemplateItem* item = FindItemByClass(tmpl, nullptr, kClassEdit)) {
    line_ = new TitleLine(item->id, this, panels_);
    line_->setGeometry(8, (stripHeight - lineHeight) / 2, lineWidth, lineHeight);
  }
}

int TitleBar::PanelWidth() const {
  return lineCells_ * panels_.cellWidth + 16;
}

// A character a cell (a full-width one takes two, as its two bytes), and one cell spare, as the
// line has for 64 characters.
void TitleBar::FitLineToText() {
  // Needs line_, which HandleCommand has tested. A title of 100 bytes gives 101 cells; a following
  // one of 20 bytes brings the line back to 65.
  const int cells = std::max(kTitleLineCells, static_cast<int>(line_->Text().size()) + 1);
  if (cells == lineCells_) {
    return;
  }
  lineCells_ = cells;
  line_->resize(lineCells_ * panels_.cellWidth, line_->height());
}

intptr_t TitleBar::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case CMD_FIT_WIDTH:
      setGeometry(0, panels_.panels[kToolbarPanel].visibleHeight, ClientWidthOf(lParam).width,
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
