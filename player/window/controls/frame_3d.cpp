/*
 * Draws a frame in layers, a light grey ground first, then the outer border, then the inner light
 * or shadow, so later strokes cover earlier ones. Line includes both its end points while Fill
 * leaves out right and bottom, so the same edge is written with coordinates one apart in the two
 * helpers. The painter's state is saved and restored around the work, which keeps the caller's pen
 * and render hints intact.
 */
#include "player/window/controls/frame_3d.h"

namespace taktor::window {
namespace {

// A one-pixel line between two points, both included.
void Line(QPainter& painter, const QColor& colour, int x0, int y0, int x1, int y1) {
  painter.setPen(colour);
  if (x0 == x1 && y0 == y1) {
    painter.drawPoint(x0, y0);
  } else {
    painter.drawLine(x0, y0, x1, y1);
  }
}

// Fills {left, top, right, bottom} with right and bottom exclusive.
void Fill(QPainter& painter, const QColor& colour, int left, int top, int right, int bottom) {
  if (right > left && bottom > top) {
    painter.fillRect(left, top, right - left, bottom - top, colour);
  }
}

}  // namespace

void DrawFrame3D(QPainter& painter, int left, int top, int right, int bottom, unsigned edges,
                 unsigned look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  Fill(painter, kLightGrey, left, top, right, bottom);
  // The border leaves the four corner pixels out, which rounds the frame.
  Line(painter, (edges & 0x1) != 0 ? kBlack : kDarkGrey, right - 2, top, left + 1, top);
  Line(painter, kBlack, left, top + 1, left, bottom - 2);
  Line(painter, (edges & 0x4) != 0 ? kBlack : kDarkGrey, left + 1, bottom - 1, right - 2,
       bottom - 1);
  Line(painter, kBlack, right - 1, bottom - 2, right - 1, top + 1);
  // Look 1 shades one row and one column inside the top and left border; look 2 passes this test
  // too and adds a second of both.
  if ((look & 3) != 0) {
    Line(painter, kDarkGrey, left + 1, top + 1, right - 2, top + 1);
    Line(painter, kDarkGrey, left + 1, top + 1, left + 1, bottom - 2);
    if ((look & 2) != 0) {
      Line(painter, kDarkGrey, left + 1, top + 2, right - 2, top + 2);
      Line(painter, kDarkGrey, left + 2, top + 1, left + 2, bottom - 2);
    }
  } else {
    // The light stops at right - 3 and bottom - 3, leaving the next pixel to the shadow. The
    // second shadow strips start one pixel further in than the first, so they do not cover the
    // ends of the light.
    Line(painter, kWhite, right - 3, top + 1, left + 1, top + 1);
    Line(painter, kWhite, left + 1, top + 1, left + 1, bottom - 3);
    Fill(painter, kDarkGrey, left + 1, bottom - 2, right - 1, bottom - 1);
    Fill(painter, kDarkGrey, right - 2, top + 1, right - 1, bottom - 1);
    Fill(painter, kDarkGrey, left + 2, bottom - 3, right - 2, bottom - 2);
    Fill(painter, kDarkGrey, right - 3, top + 2, right - 2, bottom - 2);
  }
  painter.restore();
}

}  // namespace taktor::window
