// The directory list's picture strip: eight pictures of 16 x 12 in one row, drawn by this
// program in the toolbar's manner: 0 open folder, 1 file, 2 closed folder, 3 removable drive,
// 4 fixed disk, 5 CD/DVD, 6 network volume, 7 RAM disk. The first pixel's colour is the
// background, replaced by the list's window colour in one copy and its highlight colour in the
// other.
#pragma once

#include <QColor>
#include <QImage>

namespace taktor::window {

constexpr int kPlacePictureWidth = 16;
constexpr int kPlacePictureHeight = 12;
constexpr int kPlacePictureCount = 8;

// The strip as drawn, on its own background.
QImage PlacePictureStrip();

struct PictureStrip {
  QImage onWindow;     // background replaced by the window colour
  QImage onHighlight;  // background replaced by the highlight colour
  int pictureWidth = 0;
  int pictureHeight = 0;
};

// The two copies for these colours.
PictureStrip MakePictureStrip(const QColor& window, const QColor& highlight);

}  // namespace taktor::window
