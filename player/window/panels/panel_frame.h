// What the panels and the song memo share: the classic system colours they are drawn in, the
// panel frame (button-face background, a highlight line along the top edge and a shadow line
// along the bottom), and text drawn cell by cell in the panel font.
#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>
#include <cstddef>

#include "player/window/commands/command_dispatch.h"
#include "player/window/state/window_state.h"

namespace taktor::window {

inline const QColor kButtonFace{192, 192, 192};
inline const QColor kButtonHighlight{255, 255, 255};
inline const QColor kButtonShadow{128, 128, 128};
inline const QColor kButtonText{0, 0, 0};
inline const QColor kWindowColour{255, 255, 255};
inline const QColor kWindowText{0, 0, 0};

// A panel window: paints the panel frame and takes commands (queued ones too).
class Panel : public QWidget, public CommandTarget {
  Q_OBJECT

 public:
  // `panels` holds the panels' slots and font cell; it outlives the panel.
  Panel(QWidget* parent, PanelState& panels);
  // A panel that is destroyed leaves its slot in `panels` empty.
  ~Panel() override;
  // The width its contents need and its height while shown.
  QSize sizeHint() const override;
  virtual int PanelWidth() const { return width(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  PanelState& panels_;
};

// Draws `n` bytes of code page 932 text from (x, y) (the cell's top-left corner), one cell of
// `panels` per byte: a double-byte character takes two cells. With `background` valid each cell is
// filled first. Returns the number of cells drawn.
int DrawCellText(QPainter& painter, const PanelState& panels, int x, int y, const char* bytes,
                 size_t n, const QColor& text, const QColor& background = QColor());

}  // namespace taktor::window
