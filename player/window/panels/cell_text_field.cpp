/*
 * Draws a line of text in fixed cells and repaints as few of them as it can. A command event goes
 * through event to HandleCommand, which either redraws the kept text or passes a new one to
 * DrawChangedText. That method compares it with shown_, the record of what each cell shows, and
 * paintEvent draws from shown_ rather than from text_. SetText and RedrawText make the two equal
 * again, which drops leftover characters.
 */
#include "player/window/panels/cell_text_field.h"

#include <QPaintEvent>
#include <QPainter>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/panel_frame.h"
#include "player/window/panels/panels.h"

namespace taktor::window {

CellTextField::CellTextField(uint16_t id, const Look& look, QWidget* parent,
                             const PanelState& panels)
    : QWidget(parent), id_(id), look_(look), panels_(panels) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setProperty("controlId", id);
}

QPoint CellTextField::Origin() const {
  const int cellWidth = panels_.cellWidth;
  const int cellHeight = panels_.cellHeight;
  // Centres the field: 5 cells of 8 pixels in a control 60 wide start at x = (60 - 40) / 2 = 10.
  if (look_.fieldCells > 0) {
    return {(width() - look_.fieldCells * cellWidth) / 2, (height() - cellHeight) / 2};
  }
  if (look_.rightAligned) {
    return {width() - static_cast<int>(shown_.size()) * cellWidth, 0};
  }
  return {0, 0};
}

QRect CellTextField::CellRect(int index) const {
  const QPoint origin = Origin();
  return {origin.x() + index * panels_.cellWidth, origin.y(), panels_.cellWidth,
          panels_.cellHeight};
}

void CellTextField::DrawChangedText(const QByteArray& text) {
  QRegion changed;
  if (shown_.size() < text.size()) {
    // New cells start as NUL, which differs even from a space, so the loop below counts them as
    // changed and paints them.
    shown_.resize(text.size(), '\0');
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (shown_[i] == text[i]) {
      continue;
    }
    shown_[i] = text[i];
    changed += CellRect(static_cast<int>(i));
  }
  text_ = text;
  if (!changed.isEmpty()) {
    repaint(changed);
  }
}

void CellTextField::SetText(const QByteArray& text) {
  text_ = text;
  shown_ = text;
  update();
}

void CellTextField::RedrawText() {
  shown_ = text_;
  repaint();
}

intptr_t CellTextField::HandleCommand(uint16_t code, intptr_t lParam) {
  if (code != CMD_SET_TIME_TEXT && code != CMD_DRAW_TEMPO_TEXT) {
    return 0;
  }
  if (lParam == kRepaintText) {
    RedrawText();
  } else if (const char* text = TextOf(lParam)) {
    DrawChangedText(QByteArray(text));
  }
  return 0;
}

bool CellTextField::event(QEvent* event) {
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  return QWidget::event(event);
}

void CellTextField::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), look_.background);
  if (look_.border) {
    painter.setPen(kWindowText);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // The event's rectangle also spans unchanged cells lying between two changed ones. The region
  // tells them apart, and the painter is clipped to it, so skipped cells keep their pixels.
  const QRegion& region = event->region();
  for (qsizetype i = 0; i < shown_.size(); ++i) {
    const QRect cell = CellRect(static_cast<int>(i));
    if (!region.intersects(cell)) {
      continue;
    }
    drawnCells_.push_back(static_cast<int>(i));
    const char c = shown_[i] == '\0' ? ' ' : shown_[i];
    DrawCellText(painter, panels_, cell.x(), cell.y(), &c, 1, look_.text, look_.background);
  }
}

}  // namespace taktor::window
