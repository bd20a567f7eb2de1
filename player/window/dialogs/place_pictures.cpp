/*
 * Paints the letter tables into one 128 x 12 image and makes two recoloured copies of it.
 * PlacePictureStrip walks the tables and gets each pixel's colour from Colour. Replaced then swaps
 * one key colour, the one at pixel (0, 0), for the colour it is given. MakePictureStrip ties the
 * two together: it draws the strip once, keeps it for later calls and recolours it anew for each
 * pair of colours.
 */
#include "player/window/dialogs/place_pictures.h"

#include <array>
#include <cstring>

namespace taktor::window {
namespace {

// One string per row, 16 columns: '.' the background; k black, d dark grey, l light grey,
// w white, y yellow, o dark yellow, g green, b blue, c cyan.
using Picture = std::array<const char*, kPlacePictureHeight>;

// An entry's place here is its place in the strip: picture p starts at column p * 16. The first
// character of picture 0 must stay '.', because Replaced takes its key colour from that pixel. A
// '.' inside a drawing, such as the hole of the CD, is background too and takes the list's colour.
constexpr std::array<Picture, kPlacePictureCount> kPictures = {{
    // 0 open folder: the lid folded back
    {"................", "..oooo..........", ".owwwwo.........", ".owyyyyoooooo...",
     ".owyyyyyyyyyo...", ".owyyoooooooooo.", ".owyoyyyyyyyyyo.", ".owoyyyyyyyyyo..",
     ".ooyyyyyyyyyyo..", ".oyyyyyyyyyyo...", ".ooooooooooooo..", "................"},
    // 1 file
    {"................", "...kkkkkkk......", "...kwwwwwkk.....", "...kwwwwwkwk....",
     "...kwdddwkkkk...", "...kwwwwwwwwk...", "...kwdddddwwk...", "...kwwwwwwwwk...",
     "...kwdddddwwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...", "................"},
    // 2 closed folder
    {"................", "..oooo..........", ".oyyyyo.........", ".oooooooooooo...",
     ".oyyyyyyyyyyyk..", ".oyyyyyyyyyyyk..", ".oyyyyyyyyyyyk..", ".oyyyyyyyyyyyk..",
     ".oyyyyyyyyyyyk..", ".oyyyyyyyyyyyk..", ".kkkkkkkkkkkkk..", "................"},
    // 3 removable drive: a USB stick
    {"................", "................", "...........kkkk.", "..kkkkkkkkkkwwk.",
     ".kbbbbbbbbbklll.", ".kbbcbbbbbbklll.", ".kbbbbbbbbbklll.", ".kbbbbbbbbbklll.",
     "..kkkkkkkkkkwwk.", "...........kkkk.", "................", "................"},
    // 4 fixed disk: a drive with its lamp
    {"................", "................", "................", "...kkkkkkkkkkk..",
     "..kwwwwwwwwwwdk.", ".kwwwwwwwwwwwdk.", ".klllllllllllkk.", ".kllllllllgglk..",
     ".kdddddddddddk..", ".kkkkkkkkkkkkk..", "................", "................"},
    // 5 CD or DVD
    {".....kkkkk......", "...kkwwwwwkk....", "..kwwwcwwwwdk...", ".kwwwcwwwwwwdk..",
     ".kwwcwkkkwwwdk..", ".kwwwwk.kwwwdk..", ".kwwwwkkkwwddk..", ".kwwwwwwwwwddk..",
     "..kwwwwwwwddk...", "...kkddddddk....", ".....kkkkk......", "................"},
    // 6 network volume: a drive on a cable
    {"................", "...kkkkkkkkkkk..", "..kwwwwwwwwwwdk.", ".klllllllllllkk.",
     ".kllllllllgglk..", ".kdddddddddddk..", ".kkkkkkkkkkkkk..", "......kk........",
     "......kk........", ".kkkkkkkkkkkkkk.", "................", "................"},
    // 7 RAM disk: a memory chip
    {"................", "..k.k.k.k.k.k...", "..k.k.k.k.k.k...", ".kkkkkkkkkkkkk..",
     ".kgggggggggggk..", ".kgkkgkkgkkggk..", ".kgggggggggggk..", ".kgggggggggggk..",
     ".kkkkkkkkkkkkk..", "..k.k.k.k.k.k...", "..k.k.k.k.k.k...", "................"},
}};

QColor Colour(char c) {
  switch (c) {
    case 'k':
      return QColor(0, 0, 0);
    case 'd':
      return QColor(128, 128, 128);
    case 'l':
      return QColor(192, 192, 192);
    case 'w':
      return QColor(255, 255, 255);
    case 'y':
      return QColor(255, 255, 0);
    case 'o':
      return QColor(128, 128, 0);
    case 'g':
      return QColor(0, 255, 0);
    case 'b':
      return QColor(0, 0, 128);
    case 'c':
      return QColor(0, 255, 255);
    // An unknown letter lands here as well, so it shows as background.
    default:
      return QColor(255, 0, 255);  // the background: a colour no picture uses
  }
}

QImage Replaced(const QImage& strip, const QColor& background) {
  QImage copy = strip.convertToFormat(QImage::Format_RGB32);
  // The key comes from the untouched strip; the first pass of the loop already overwrites pixel
  // (0, 0) of the copy.
  const QRgb key = strip.pixel(0, 0);
  for (int y = 0; y < copy.height(); ++y) {
    for (int x = 0; x < copy.width(); ++x) {
      if (copy.pixel(x, y) == key) {
        copy.setPixel(x, y, background.rgb());
      }
    }
  }
  return copy;
}

}  // namespace

QImage PlacePictureStrip() {
  QImage image(kPlacePictureCount * kPlacePictureWidth, kPlacePictureHeight, QImage::Format_RGB32);
  for (int p = 0; p < kPlacePictureCount; ++p) {
    const Picture& picture = kPictures[static_cast<size_t>(p)];
    for (int y = 0; y < kPlacePictureHeight; ++y) {
      const char* row = picture[static_cast<size_t>(y)];
      const int length = static_cast<int>(std::strlen(row));
      for (int x = 0; x < kPlacePictureWidth; ++x) {
        // A row shorter than 16 characters is filled up with background instead of being read past
        // its end. Example: picture 3, row 4, column 2 is 'b', so pixel (3 * 16 + 2, 4) = (50, 4)
        // becomes dark blue.
        image.setPixelColor(p * kPlacePictureWidth + x, y, Colour(x < length ? row[x] : '.'));
      }
    }
  }
  return image;
}

PictureStrip MakePictureStrip(const QColor& window, const QColor& highlight) {
  // Drawn on the first call only. Replaced works on a copy, so the kept strip still has its key
  // colour at the next call.
  static const QImage strip = PlacePictureStrip();
  return {Replaced(strip, window), Replaced(strip, highlight), strip.width() / kPlacePictureCount,
          strip.height()};
}

}  // namespace taktor::window
