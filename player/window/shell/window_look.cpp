/*
 * Changes a copy of the widget's palette and sets it back, so colour roles not named here keep
 * their values.
 */
#include "player/window/shell/window_look.h"

#include <QPalette>

namespace taktor::window {

void DressInButtonFace(QWidget& widget) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, ButtonFace());
  palette.setColor(QPalette::Button, ButtonFace());
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  widget.setPalette(palette);
  // Without this a child widget would not paint its Window colour.
  widget.setAutoFillBackground(true);
}

}  // namespace taktor::window
