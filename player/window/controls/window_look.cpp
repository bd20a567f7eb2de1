/*
 * Changes the background and text roles in a copy of the widget's own palette, so the roles not
 * named here keep their colours.
 */
#include "player/window/controls/window_look.h"

#include <QPalette>

namespace taktor::window {

void DressInButtonFace(QWidget& widget) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, ButtonFace());
  palette.setColor(QPalette::Button, ButtonFace());
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  // Greyed controls look greyed.
  const QColor greyed(128, 128, 128);
  // Must follow the calls above: setColor without a group sets the disabled group as well and
  // would overwrite the grey.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Disabled, role, greyed);
  }
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace taktor::window
