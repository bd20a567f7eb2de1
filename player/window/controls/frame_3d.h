// The raised and sunken 3D frame of the bitmap buttons and of the two halves of the spin control.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace taktor::window {

// The four colours of the old 16-colour screen the controls are drawn in.
inline const QColor kLightGrey{192, 192, 192};
inline const QColor kDarkGrey{128, 128, 128};
inline const QColor kBlack{0, 0, 0};
inline const QColor kWhite{255, 255, 255};

// Edge bits: 0x1 = black top edge (else dark grey), 0x4 = black bottom edge (else dark grey).
// Look: 0 up (raised, white light and a two-pixel shadow), 1 down, 2 pressed (a deeper inner
// shadow). The rectangle's right and bottom are exclusive ({left, top, right, bottom}).
void DrawFrame3D(QPainter& painter, int left, int top, int right, int bottom, unsigned edges,
                 unsigned look);

}  // namespace taktor::window
