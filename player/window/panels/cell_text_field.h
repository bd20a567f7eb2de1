// A one-line text field drawn in the panel font, one character per cell, that keeps the text it
// shows. A new text repaints only the cells whose character changed, so that a clock or a tempo
// that moves does not flicker. The status strip's time field, the toolbar's tempo field and the
// measure field are of this kind.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "player/window/commands/command_dispatch.h"
#include "player/window/state/window_state.h"

namespace taktor::window {

// The tempo field's own request, with the same lParam as CMD_SET_TIME_TEXT.
constexpr uint16_t CMD_DRAW_TEMPO_TEXT = 0x1413;

class CellTextField : public QWidget, public CommandTarget {
  Q_OBJECT
  // The text as a property, so that a window can set a field's text without knowing its class.
  Q_PROPERTY(QString text READ TextString WRITE SetTextString)

 public:
  struct Look {
    QColor background;
    QColor text;
    bool border = false;  // a black frame inside the field
    int fieldCells = 0;   // > 0: a field of this many cells centred in the control
    bool rightAligned = false;
  };
  // `panels` gives the font cell; it outlives the field.
  CellTextField(uint16_t id, const Look& look, QWidget* parent, const PanelState& panels);

  uint16_t Id() const { return id_; }
  // Draws the characters of `text` that differ from the shown text at the same position, then
  // keeps `text`. Characters of the old text beyond the end of the new one stay on the screen.
  void DrawChangedText(const QByteArray& text);
  // Replaces the text and repaints the whole field (an ordinary static control's text).
  void SetText(const QByteArray& text);
  // Repaints the whole kept text.
  void RedrawText();
  const QByteArray& Text() const { return text_; }
  QString TextString() const { return QString::fromLatin1(text_); }
  void SetTextString(const QString& text) { SetText(text.toLatin1()); }

  // The cells drawn since the last ClearDrawnCells (a cell drawn twice appears twice).
  const std::vector<int>& DrawnCells() const { return drawnCells_; }
  void ClearDrawnCells() { drawnCells_.clear(); }

  // CMD_SET_TIME_TEXT and CMD_DRAW_TEMPO_TEXT: lParam 1 redraws the kept text, else it points
  // to a new text.
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint Origin() const;
  QRect CellRect(int index) const;

  uint16_t id_;
  Look look_;
  const PanelState& panels_;
  QByteArray text_;
  // What each cell shows, wider than text_ when a longer text was drawn before.
  QByteArray shown_;
  std::vector<int> drawnCells_;
};

}  // namespace taktor::window
