/*
 * Draws the toolbar's bitmap and the busy cursor from character tables, so that no image files are
 * needed. DrawToolbarBitmap turns each picture into one column of three looks, which
 * LoadBitmapResource keeps and hands to the bitmap cache; the cell size comes separately as text
 * from LoadStringResource. BitmapButton later cuts one cell out by picture index and look, so the
 * table order, the row order and the size text have to stay in step.
 */
#include "player/window/controls/button_pictures.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <array>
#include <cmath>

namespace taktor::window {
namespace {

// Pixel art, one string per row, 17 columns: '.' the button face; k black, d dark grey, w white,
// g green, r red, b blue, y yellow. The up look uses these colours; the down look lights them.
using Picture = std::array<const char*, kPictureHeight>;

// The position in this table is the picture index that buttons use, so a new picture goes at the
// end, together with a larger kPictureColumns; inserting one earlier would shift the pictures of
// existing buttons. A column without an initialiser would hold null row pointers, which the
// drawing loops would read. Each row needs kPictureWidth characters, since the loops index that
// far without checking the length.
constexpr std::array<Picture, kPictureColumns> kPictures = {{
    // 0 song list: three lines of a list with a note beside them
    {".................", "..kkkkkkk....kk..", "..........k.k.k..", "..kkkkkkk.k...k..",
     "..........k......", "..kkkkkkk.k......", "........kkk......", "..kkkk.kkkk......",
     "........kk.......", ".................", "................."},
    // 1 pause
    {".................", "......kk..kk.....", "......kbk.kbk....", "......kbk.kbk....",
     "......kbk.kbk....", "......kbk.kbk....", "......kbk.kbk....", "......kbk.kbk....",
     "......kbk.kbk....", "......kkk.kkk....", "................."},
    // 2 play
    {".................", "......k..........", "......kk.........", "......kgk........",
     "......kggk.......", "......kgggk......", "......kggk.......", "......kgk........",
     "......kk.........", "......k..........", "................."},
    // 3 stop
    {".................", ".................", ".....kkkkkkk.....", ".....krrrrrk.....",
     ".....krrrrrk.....", ".....krrrrrk.....", ".....krrrrrk.....", ".....krrrrrk.....",
     ".....kkkkkkk.....", ".................", "................."},
    // 4 rewind
    {".................", ".................", "........k....k...", ".......kk...kk...",
     "......kgk..kgk...", ".....kggk.kggk...", "......kgk..kgk...", ".......kk...kk...",
     "........k....k...", ".................", "................."},
    // 5 forward
    {".................", ".................", "...k....k........", "...kk...kk.......",
     "...kgk..kgk......", "...kggk.kggk.....", "...kgk..kgk......", "...kk...kk.......",
     "...k....k........", ".................", "................."},
    // 6 previous song: a bar and two triangles pointing left
    {".................", ".................", "...kk....k....k..", "...kk...kk...kk..",
     "...kk..kgk..kgk..", "...kk.kggk.kggk..", "...kk..kgk..kgk..", "...kk...kk...kk..",
     "...kk....k....k..", ".................", "................."},
    // 7 next song: two triangles pointing right and a bar
    {".................", ".................", "..k....k....kk...", "..kk...kk...kk...",
     "..kgk..kgk..kk...", "..kggk.kggk.kk...", "..kgk..kgk..kk...", "..kk...kk...kk...",
     "..k....k....kk...", ".................", "................."},
    // 8 record
    {".................", ".......kkk.......", ".....kkrrrkk.....", ".....krrrrrk.....",
     "....krrrwrrrk....", "....krrwwrrrk....", "....krrrrrrrk....", ".....krrrrrk.....",
     ".....kkrrrkk.....", ".......kkk.......", "................."},
    // 9 eject
    {".................", "........k........", ".......kbk.......", "......kbbbk......",
     ".....kbbbbbk.....", "....kkkkkkkkk....", ".................", "....kkkkkkkkk....",
     "....kbbbbbbbk....", "....kkkkkkkkk....", "................."},
    // 10 info
    {".................", "........kk.......", "........kk.......", ".................",
     ".......kkk.......", "........kk.......", "........kk.......", "........kk.......",
     "........kk.......", ".......kkkk......", "................."},
    // 11 note
    {".................", ".........kk......", ".........kbk.....", ".........k.bk....",
     ".........k..k....", ".........k.......", ".........k.......", "......kkkk.......",
     ".....kbbbk.......", "......kkk........", "................."},
    // 12 auto repeat: a loop of two arrows
    {".................", ".......k.........", "...kkkkkk........", "..kk...k.........",
     "..k..........k...", "..k..........k...", "..k..........k...", ".........k...kk..",
     "........kkkkkk...", ".........k.......", "................."},
    // 13 blank
    {".................", ".................", ".................", ".................",
     ".................", ".................", ".................", ".................",
     ".................", ".................", "................."},
}};

// Lighting raises the channels of green, red, blue and yellow from 128 to 255; black, dark grey
// and white look the same either way. An unknown letter gets the button-face grey and so
// disappears into the background.
QColor Colour(char c, bool lit) {
  switch (c) {
    case 'k':
      return QColor(0, 0, 0);
    case 'd':
      return QColor(128, 128, 128);
    case 'w':
      return QColor(255, 255, 255);
    case 'g':
      return lit ? QColor(0, 255, 0) : QColor(0, 128, 0);
    case 'r':
      return lit ? QColor(255, 0, 0) : QColor(128, 0, 0);
    case 'b':
      return lit ? QColor(0, 0, 255) : QColor(0, 0, 128);
    case 'y':
      return lit ? QColor(255, 255, 0) : QColor(128, 128, 0);
    default:
      return QColor(192, 192, 192);
  }
}

// Row 0 disabled (the picture's shape etched: white one pixel down and right, dark grey on it),
// row 1 up, row 2 down (lit colours).
QImage DrawToolbarBitmap() {
  // One column per picture and one row per look. With 17 x 11 cells, picture 2 starts at x 34 and
  // has its looks at y 0, 11 and 22, which is how BitmapButton::paintEvent computes its source
  // rectangle.
  QImage image(kPictureColumns * kPictureWidth, 3 * kPictureHeight, QImage::Format_RGB32);
  // The format has no transparency: skipped '.' pixels keep this grey, and a drawn cell covers
  // whatever lies under it.
  image.fill(QColor(192, 192, 192));
  for (int column = 0; column < kPictureColumns; ++column) {
    const Picture& picture = kPictures[static_cast<size_t>(column)];
    const int x0 = column * kPictureWidth;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        const char c = picture[static_cast<size_t>(y)][x];
        if (c == '.') {
          continue;
        }
        image.setPixelColor(x0 + x, kPictureHeight + y, Colour(c, false));
        image.setPixelColor(x0 + x, 2 * kPictureHeight + y, Colour(c, true));
        // Without this test the highlight of a pixel on the right edge would land in the next
        // picture's cell, and that of one on the bottom edge in the row of the up look.
        if (x + 1 < kPictureWidth && y + 1 < kPictureHeight) {
          image.setPixelColor(x0 + x + 1, y + 1, QColor(255, 255, 255));
        }
      }
    }
    // A second pass, because the white of one pixel often falls on another pixel of the shape. In
    // the stop picture, the corner at column 5, row 2 puts white on column 6, row 3, which belongs
    // to the square and must turn grey again; the white from column 11, row 2 lands on column 12,
    // row 3, outside the square, and stays as the etched edge. The letter's colour plays no part
    // here, so the whole shape is one grey.
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        if (picture[static_cast<size_t>(y)][x] != '.') {
          image.setPixelColor(x0 + x, y, QColor(128, 128, 128));
        }
      }
    }
  }
  return image;
}

// The busy cursor: a metronome, 32 x 32; '#' black, '+' white, ' ' transparent.
constexpr std::array<const char*, 32> kBusyCursor = {
    "                                ", "                                ",
    "              ####              ", "             #++++#             ",
    "             #++++#      ##     ", "            #++++++#    #++#    ",
    "            #++++++#   #++#     ", "           #+++##+++# #++#      ",
    "           #+++##+++##++#       ", "          #++++##++++++#        ",
    "          #++++##+++++#         ", "         #+++++##++++#+#        ",
    "         #+++++##+++#++#        ", "        #++++++##++#++++#       ",
    "        #++++++##+#+++++#       ", "       #+++++++###+++++++#      ",
    "       #+++++++##++++++++#      ", "      #++++++++##+++++++++#     ",
    "      #+++++++++++++++++++#     ", "     #+++++################+#   ",
    "     #++++#++++++++++++++#+#    ", "    #+++++#++++++++++++++#++#   ",
    "    #+++++################++#   ", "   #++++++++++++++++++++++++#   ",
    "   ##########################   ", "   #++++++++++++++++++++++++#   ",
    "   ##########################   ", "                                ",
    "                                ", "                                ",
    "                                ", "                                ",
};

// Rounds down, unlike DrawPicture, which takes the nearest whole number: a ratio of 1.5 gives 1,
// and 2.75 gives 2. It looks at the primary screen, not at the one a window is on, and gives 1
// when there is no screen or the ratio is below 1.
int IntegerScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  return std::max(1, static_cast<int>(std::floor(ratio)));
}

}  // namespace

// Any other id gives a null image, which BitmapCache::Acquire passes on as nullptr. The cache asks
// with the low 8 bits of the id cleared, so kToolbarBitmapId has to have them clear to be found.
QImage LoadBitmapResource(uint16_t id) {
  if (id != kToolbarBitmapId) {
    return {};
  }
  // Drawn at the first request and kept until the program ends. The returned QImage shares its
  // pixels with this one, so loading again after the cache has freed its entry costs no new
  // drawing.
  static const QImage image = DrawToolbarBitmap();
  return image;
}

QString LoadStringResource(uint16_t id) {
  if (id == kToolbarBitmapId) {
    // Width and height of one picture cell, in a form LeadingNumber can read: it stops at the
    // colon, and a second call behind the colon gives 11. The numbers must match kPictureWidth and
    // kPictureHeight, or the buttons would cut their cells in the wrong places.
    return QStringLiteral("17:11");
  }
  return {};
}

// Builds a new cursor at each call. QPixmap and QCursor need a running QGuiApplication, so this
// cannot be used to initialise a global.
QCursor BusyCursor() {
  const int scale = IntegerScale();
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and the loops below skip the spaces of the table, so the
  // transparent parts come from this fill.
  image.fill(Qt::transparent);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const char c = kBusyCursor[static_cast<size_t>(y)][x];
      if (c == '#') {
        image.setPixelColor(x, y, QColor(0, 0, 0));
      }
      if (c == '+') {
        image.setPixelColor(x, y, QColor(255, 255, 255));
      }
    }
  }
  // Fast scaling repeats whole pixels, which keeps the edges hard and free of half-transparent
  // colours.
  QPixmap pixmap = QPixmap::fromImage(
      image.scaled(32 * scale, 32 * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  // Keeps the cursor's size on screen: at scale 2 the pixmap has 64 x 64 pixels but still counts
  // as 32 x 32, and the hot spot 16, 16 is its centre.
  pixmap.setDevicePixelRatio(scale);
  return QCursor(pixmap, 16, 16);
}

}  // namespace taktor::window
