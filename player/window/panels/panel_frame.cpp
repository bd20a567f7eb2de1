/*
 * Gives the panels their shared behaviour: the frame, command handling, and a slot that is emptied
 * on destruction. A derived panel calls Panel::paintEvent first and then draws its contents over
 * the frame, using DrawCellText for text, which places characters by byte count and not by glyph
 * width.
 */
#include "player/window/panels/panel_frame.h"

#include <QFontMetrics>

#include "player/core/text/cp932_to_utf8.h"
#include "player/core/text/shift_jis.h"
#include "player/window/panels/panels.h"

namespace taktor::window {

Panel::Panel(QWidget* parent, PanelState& panels) : QWidget(parent), panels_(panels) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

Panel::~Panel() {
  // Without this the slot would keep naming a dead panel, and the lookups and LayoutPanels would
  // go on using it.
  for (PanelSlot& slot : panels_.panels) {
    if (slot.window == this) {
      slot = PanelSlot{};
    }
  }
}

QSize Panel::sizeHint() const {
  return {PanelWidth(), height()};
}

bool Panel::event(QEvent* event) {
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  return QWidget::event(event);
}

void Panel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), kButtonFace);
  painter.setPen(kButtonHighlight);
  painter.drawLine(0, 0, width() - 1, 0);
  painter.setPen(kButtonShadow);
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

int DrawCellText(QPainter& painter, const PanelState& panels, int x, int y, const char* bytes,
                 size_t n, const QColor& text, const QColor& background) {
  const int cellWidth = panels.cellWidth;
  const int cellHeight = panels.cellHeight;
  painter.setFont(PanelFont(panels));
  painter.setPen(text);
  const int ascent = QFontMetrics(PanelFont(panels)).ascent();
  int cells = 0;
  for (size_t i = 0; i < n && bytes[i] != '\0';) {
    // A lead byte at the end of the text, or just before a NUL, counts as a single byte, so
    // nothing past the end is read. The bytes 41 82 A0 make a one-cell and a two-cell character, 3
    // cells in total.
    const size_t length = player::IsLeadByte(bytes[i]) && i + 1 < n && bytes[i + 1] != '\0' ? 2 : 1;
    const int left = x + cells * cellWidth;
    const int span = static_cast<int>(length) * cellWidth;
    if (background.isValid()) {
      painter.fillRect(left, y, span, cellHeight, background);
    }
    const std::string glyph = player::Cp932ToUtf8(bytes + i, length);
    // A blank or unconvertible character still takes its cells, so those after it stay in their
    // columns.
    if (!glyph.empty() && glyph != " ") {
      painter.drawText(QPoint(left, y + ascent), QString::fromStdString(glyph));
    }
    cells += static_cast<int>(length);
    i += length;
  }
  return cells;
}

}  // namespace taktor::window
