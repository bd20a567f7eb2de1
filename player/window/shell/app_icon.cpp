/*
 * Picks one of three XPM drawings for a requested size and enlarges it by a whole factor, then
 * gathers several such sizes into one icon.
 */
#include "player/window/shell/app_icon.h"

// The drawings, as XPM text.
#include "player/window/shell/icons/taktor-16.xpm"
#include "player/window/shell/icons/taktor-32.xpm"
#include "player/window/shell/icons/taktor-48.xpm"

namespace taktor::window {

QPixmap AppIconPixmap(int size) {
  const char* const* drawing = taktor_16;
  int drawn = 16;
  // Size 96 takes the 48 drawing twice; 64 is no multiple of 48, so it takes the 32 drawing twice.
  if (size >= 48 && size % 48 == 0) {
    drawing = taktor_48;
    drawn = 48;
  } else if (size >= 32) {
    drawing = taktor_32;
    drawn = 32;
  }
  QPixmap pixmap(drawing);
  const int factor = size >= drawn ? size / drawn : 1;
  if (factor > 1) {
    pixmap = pixmap.scaled(drawn * factor, drawn * factor, Qt::IgnoreAspectRatio,
                           Qt::FastTransformation);
  }
  return pixmap;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 96, 128}) {
    icon.addPixmap(AppIconPixmap(size));
  }
  return icon;
}

}  // namespace taktor::window
