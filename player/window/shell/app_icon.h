// The application icon, drawn as pixel art in 16, 32 and 48 pixels (an SVG of the same picture
// goes to the desktop's icon theme). Larger sizes are whole multiples, so it stays crisp.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace taktor::window {

// The icon at `size` pixels: the largest drawing that fits, enlarged by a whole factor.
QPixmap AppIconPixmap(int size);
// Every drawn size and their doubles, for windows and scaled displays.
QIcon AppIcon();

}  // namespace taktor::window
