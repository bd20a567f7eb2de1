// The player's picture resources, drawn by this program: the toolbar's button bitmap (resource
// 1024, a grid of 17 x 11 pictures in 14 columns and 3 rows: disabled, up and down looks) and the
// busy cursor shown around engine calls.
#pragma once

#include <QCursor>
#include <QImage>
#include <QString>
#include <cstdint>

namespace taktor::window {

constexpr uint16_t kToolbarBitmapId = 1024;
constexpr int kPictureWidth = 17;
constexpr int kPictureHeight = 11;
constexpr int kPictureColumns = 14;

// Picture columns of bitmap 1024.
enum PictureIndex : int {
  kPictureSongList = 0,
  kPicturePause = 1,
  kPicturePlay = 2,
  kPictureStop = 3,
  kPictureRewind = 4,
  kPictureForward = 5,
  kPicturePrevious = 6,
  kPictureNext = 7,
  kPictureRecord = 8,
  kPictureEject = 9,
  kPictureInfo = 10,
  kPictureNote = 11,
  kPictureRepeat = 12,
  kPictureBlank = 13,
};

// The bitmap resource with this id, or a null image when there is none (only 1024 exists).
QImage LoadBitmapResource(uint16_t id);
// The string resource with this id ("17:11" for 1024: the size of one picture), or "".
QString LoadStringResource(uint16_t id);

// The busy cursor (resource 116), 32 x 32 with its hot spot in the middle, drawn at the screen's
// integer scale so it stays crisp.
QCursor BusyCursor();

}  // namespace taktor::window
