// The light grey button-face look of the player's dialogs and message boxes.
#pragma once

#include <QColor>
#include <QWidget>

namespace taktor::window {

inline QColor ButtonFace() {
  return QColor(192, 192, 192);
}

// Gives `widget` and its children a light grey background with black text.
void DressInButtonFace(QWidget& widget);

}  // namespace taktor::window
