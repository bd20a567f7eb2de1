// The bitmap button: its clicks and notifications, its looks, its state command and the shared
// bitmap cache.
#include "player/window/controls/bitmap_button.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/bitmap_cache.h"
#include "player/window/controls/button_pictures.h"
#include "player/window/controls/frame_3d.h"
#include "tests/window/recording_target.h"

namespace taktor::window {
namespace {

// Moves the mouse over `widget` with the left button held.
void DragTo(QWidget* widget, QPoint position) {
  // A move event names no button of its own, so the held left button goes in the following
  // argument, the set of buttons down.
  QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(widget->mapToGlobal(position)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers before it returns, so callers can check the look straight away.
  QApplication::sendEvent(widget, &move);
}

struct ButtonFixture {
  RecordingTarget parent;
  BitmapButton* button;
  explicit ButtonFixture(uint16_t style, uint16_t state = BTN_STATE_UP) {
    button = new BitmapButton(1202, "1024:2:(PLAY)", &parent);
    button->SetPicture(kPictureWidth, kPictureHeight, kPicturePlay);
    button->SetButtonStyle(style);
    button->setGeometry(0, 0, 32, 18);
    // The starting state is in place before the window is shown, so the first painting already has
    // it; the false asks for no painting at once.
    button->HandleCommand(BTN_SET_STATE, CommandArg(ButtonLook{state, false}));
    parent.resize(40, 20);
    parent.show();
    // An ASSERT returns from its function and cannot stand in a constructor, so a window that
    // never appears is recorded as a failure and the test runs on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
};

// One press and release on a button of the given style: the state it starts in, where the mouse is
// let go, and the state and commands that must result.
struct ClickCase {
  const char* name;
  uint16_t style;
  uint16_t start;
  bool releaseInside;
  uint16_t end;
  // Compared whole and in order, so an empty list means that the parent must receive nothing.
  std::vector<RecordingTarget::Command> sent;
};

TEST(BitmapButtonTest, ClicksChangeTheStateAndNotifyTheParent) {
  const uint16_t push = 0x0001;
  const uint16_t toggle = BTN_STYLE_TOGGLE;
  // A push button changes only from up to down, so clicking it when down or disabled sends
  // nothing. A toggle goes down from up, and up from either down or disabled. A release outside
  // leaves both kinds as they were.
  const ClickCase cases[] = {
      {"push up", push, BTN_STATE_UP, true, BTN_STATE_DOWN, {{BTN_NOTIFY_DOWN, 1202}}},
      {"push down", push, BTN_STATE_DOWN, true, BTN_STATE_DOWN, {}},
      {"push disabled", push, BTN_STATE_DISABLED, true, BTN_STATE_DISABLED, {}},
      {"push released outside", push, BTN_STATE_UP, false, BTN_STATE_UP, {}},
      {"toggle up", toggle, BTN_STATE_UP, true, BTN_STATE_DOWN, {{BTN_NOTIFY_DOWN, 1202}}},
      {"toggle down", toggle, BTN_STATE_DOWN, true, BTN_STATE_UP, {{BTN_NOTIFY_UP, 1202}}},
      {"toggle disabled", toggle, BTN_STATE_DISABLED, true, BTN_STATE_UP, {{BTN_NOTIFY_UP, 1202}}},
      {"toggle released outside", toggle, BTN_STATE_DOWN, false, BTN_STATE_DOWN, {}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case starts with an empty command list, so nothing carries over from
    // the case before.
    ButtonFixture f(c.style, c.start);
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(16, 9));
    // Positions are relative to the 32 x 18 button: (20, 10) lies inside it, (60, 10) beyond its
    // right edge.
    const QPoint release = c.releaseInside ? QPoint(20, 10) : QPoint(60, 10);
    DragTo(f.button, release);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, release);
    EXPECT_EQ(f.button->State(), c.end);
    EXPECT_EQ(f.parent.commands, c.sent);
  }
}

TEST(BitmapButtonTest, PressedLookFollowsTheMouseWhileTheButtonIsHeld) {
  ButtonFixture f(0x0001);
  const QRgb darkGrey = kDarkGrey.rgb();
  // The pressed look has a second inner shadow line at y = 2; up and down looks do not.
  const auto secondShadow = [&] { return f.button->grab().toImage().pixel(5, 2) == darkGrey; };
  // Each call grabs the button anew, so it sees the look of that moment.
  EXPECT_FALSE(secondShadow());
  QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(16, 9));
  EXPECT_TRUE(secondShadow());
  EXPECT_EQ(f.button->State(), BTN_STATE_UP);  // the state word itself is untouched
  // x = 50 is outside the 32-pixel width, so the pressed look goes while the mouse button is still
  // held; coming back to x = 10 restores it.
  DragTo(f.button, QPoint(50, 9));
  EXPECT_FALSE(secondShadow());
  DragTo(f.button, QPoint(10, 9));
  EXPECT_TRUE(secondShadow());
  QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(10, 9));
  // The state is down from here on, but the down look has a single inner shadow line, so the
  // second one must be gone.
  EXPECT_FALSE(secondShadow());
  EXPECT_EQ(f.button->State(), BTN_STATE_DOWN);
}

TEST(BitmapButtonTest, PicturesComeFromTheirRowAndDownPicturesMoveOnePixel) {
  ButtonFixture f(0x0001);
  const QImage bitmap = LoadBitmapResource(kToolbarBitmapId);
  // 238 x 33 is 14 pictures of 17 x 11 in three rows. Another size would make the copies below cut
  // out the wrong pixels, so the test stops here.
  ASSERT_EQ(bitmap.size(), QSize(238, 33));
  // Whole-number halves of the space left around the picture: (32 - 17) / 2 = 7 and (18 - 11) / 2
  // = 3.
  const int x0 = (32 - kPictureWidth) / 2;
  const int y0 = (18 - kPictureHeight) / 2;
  // The bitmap's rows are disabled, up and down from the top; shift is how far the picture moves
  // both right and down.
  struct LookCase {
    uint16_t state;
    int row;
    int shift;
  };
  for (const LookCase c : {LookCase{BTN_STATE_UP, 1, 0}, LookCase{BTN_STATE_DOWN, 2, 1},
                           LookCase{BTN_STATE_DISABLED, 0, 0}}) {
    SCOPED_TRACE(c.state);
    f.button->HandleCommand(BTN_SET_STATE, CommandArg(ButtonLook{c.state, true}));
    const QImage shown = f.button->grab().toImage();
    const QImage picture = bitmap.copy(kPicturePlay * kPictureWidth, c.row * kPictureHeight,
                                       kPictureWidth, kPictureHeight);
    // Both sides are brought to one format so that only the colours count in the comparison.
    EXPECT_EQ(shown.copy(x0 + c.shift, y0 + c.shift, kPictureWidth, kPictureHeight)
                  .convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
  }
}

TEST(BitmapButtonTest, PicturesAreScaledByWholePixelsOnScaledScreens) {
  ButtonFixture f(0x0001);
  const QImage bitmap = LoadBitmapResource(kToolbarBitmapId);
  // Starting one picture height down selects row 1, the up pictures, which matches the fixture's
  // default state.
  const QImage picture =
      bitmap.copy(kPicturePlay * kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight);
  for (const int scale : {2, 3}) {
    SCOPED_TRACE(scale);
    QImage shown(32 * scale, 18 * scale, QImage::Format_RGB32);
    // With the ratio set, the button still draws in its own 32 x 18 units and fills the whole
    // enlarged image.
    shown.setDevicePixelRatio(scale);
    f.button->render(&shown);
    // The halving comes before the scaling, so at scale 2 the picture starts at 7 * 2 = 14 and 3 *
    // 2 = 6, a whole number of logical pixels.
    const int x0 = (32 - kPictureWidth) / 2 * scale;
    const int y0 = (18 - kPictureHeight) / 2 * scale;
    int mismatches = 0;
    for (int y = 0; y < kPictureHeight * scale; ++y) {
      for (int x = 0; x < kPictureWidth * scale; ++x) {
        // The division maps a block of device pixels to one picture pixel: at scale 3, x = 3 to 5
        // all read column 1. Smoothing between pixels would count as mismatches.
        mismatches += shown.pixel(x0 + x, y0 + y) != picture.pixel(x / scale, y / scale) ? 1 : 0;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  // At 1.5 each picture pixel is a 2 x 2 square of device pixels.
  QImage shown(48, 27, QImage::Format_RGB32);
  // 32 x 18 at 1.5 gives exactly the 48 x 27 device pixels of the image.
  shown.setDevicePixelRatio(1.5);
  f.button->render(&shown);
  const QImage device = shown.copy(0, 0, 48, 27);
  // Its 34 x 22 device pixels centred where the 17 x 11 picture sits, on whole device pixels.
  const QPoint at(6, 2);
  // The corner (6, 2) comes from the picture's logical centre, (15.5, 8.5), which is (23.25,
  // 12.75) in device pixels. Taking off half of 34 x 22 leaves (6.25, 1.75), rounded to whole
  // pixels.
  int mismatches = 0;
  for (int y = 0; y < 2 * kPictureHeight; ++y) {
    for (int x = 0; x < 2 * kPictureWidth; ++x) {
      mismatches += device.pixel(at.x() + x, at.y() + y) != picture.pixel(x / 2, y / 2) ? 1 : 0;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(BitmapButtonTest, SetStateRepaintsOnlyOnAChangeAndAtOnceWhenAsked) {
  ButtonFixture f(0x0001);
  // Paintings still pending from showing the window are handled first, so they cannot add to the
  // counts compared below.
  QCoreApplication::processEvents();
  const int before = f.button->PaintCount();
  // The state is already up, so even a request to repaint at once must paint nothing.
  f.button->HandleCommand(BTN_SET_STATE, CommandArg(ButtonLook{BTN_STATE_UP, true}));
  EXPECT_EQ(f.button->PaintCount(), before);
  // No events are processed between the command and the check, so the extra painting must happen
  // inside HandleCommand.
  f.button->HandleCommand(BTN_SET_STATE, CommandArg(ButtonLook{BTN_STATE_DOWN, true}));
  EXPECT_EQ(f.button->PaintCount(), before + 1);
  f.button->HandleCommand(BTN_SET_STATE, CommandArg(ButtonLook{BTN_STATE_UP, false}));
  EXPECT_EQ(f.button->PaintCount(), before + 1);  // later, with the next painting
  // The new state can be read at once, though it has not been painted yet.
  EXPECT_EQ(f.button->HandleCommand(BTN_GET_STATE, 0), BTN_STATE_UP);
}

TEST(BitmapButtonTest, CacheSharesABitmapPerKeyAndHoldsFour) {
  // Records each key the loader is asked for, which tells a shared bitmap from one loaded twice.
  // The loader holds a reference to it, so it is declared before the cache.
  std::vector<uint16_t> loaded;
  BitmapCache cache([&loaded](uint16_t key) {
    loaded.push_back(key);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  });
  // Declared after the cache, so the parent is destroyed while the cache still exists.
  RecordingTarget parent;
  auto* a = new BitmapButton(1, "1024:0:(A)", &parent, &cache);
  // 1050 is 0x041A and 1024 is 0x0400: they differ only in the low byte and must share one bitmap,
  // loaded once under 1024.
  auto* b = new BitmapButton(2, "1050:0:(B)", &parent, &cache);
  EXPECT_TRUE(a->HasBitmap());
  EXPECT_EQ(a->Bitmap(), b->Bitmap());
  EXPECT_EQ(loaded, (std::vector<uint16_t>{1024}));
  // Together with the buttons' shared bitmap, these three take up all four entries.
  const QImage* second = cache.Acquire(0x0500);
  const QImage* third = cache.Acquire(0x0600);
  const QImage* fourth = cache.Acquire(0x0700);
  EXPECT_EQ(cache.InUse(), 4);
  // With no entry free, the button is still created but has no bitmap.
  auto* fifth = new BitmapButton(3, "2048:0:(C)", &parent, &cache);
  EXPECT_FALSE(fifth->HasBitmap());
  delete a;
  EXPECT_EQ(cache.InUse(), 4);  // b still holds 1024
  // The last holder of 1024 goes, and only now is its entry given up.
  delete b;
  EXPECT_EQ(cache.InUse(), 3);
  for (const QImage* bitmap : {second, third, fourth}) {
    // Bitmaps acquired directly must be released by hand, while the buttons gave theirs back when
    // deleted. The fifth button holds none, so the count reaches zero.
    cache.Release(bitmap);
  }
  EXPECT_EQ(cache.InUse(), 0);
  // A key without a resource takes no entry.
  BitmapCache program = BitmapCache(LoadBitmapResource);
  EXPECT_EQ(program.Acquire(0x0500), nullptr);
  EXPECT_EQ(program.InUse(), 0);
  EXPECT_NE(program.Acquire(1024), nullptr);
}

TEST(BitmapButtonTest, Frame3DLeavesTheCornersOutAndShadesByLook) {
  // One pixel to check after drawing a frame with these edge bits and look, where look 0 is up, 1
  // down and 2 pressed. An edge whose bit is clear turns dark grey instead of black.
  struct PixelCase {
    unsigned edges;
    unsigned look;
    QPoint at;
    QColor colour;
  };
  // A 10 x 8 frame.
  const PixelCase cases[] = {
      {0xF, 0, {0, 0}, kLightGrey}, {0xF, 0, {9, 7}, kLightGrey},  // corners left out
      {0xF, 0, {5, 0}, kBlack},     {0xE, 0, {5, 0}, kDarkGrey},   // top edge by bit 0x1
      {0xF, 0, {5, 7}, kBlack},     {0xB, 0, {5, 7}, kDarkGrey},   // bottom edge by bit 0x4
      {0xF, 0, {0, 4}, kBlack},     {0xF, 0, {9, 4}, kBlack},      // left and right edges
      {0xF, 0, {3, 1}, kWhite},     {0xF, 0, {1, 3}, kWhite},      // up: light
      {0xF, 0, {4, 6}, kDarkGrey},  {0xF, 0, {8, 3}, kDarkGrey},   // up: shadow
      {0xF, 0, {4, 5}, kDarkGrey},  {0xF, 0, {7, 3}, kDarkGrey},   // up: second shadow
      {0xF, 1, {3, 1}, kDarkGrey},  {0xF, 1, {1, 3}, kDarkGrey},   // down: inner shadow
      {0xF, 1, {4, 6}, kLightGrey}, {0xF, 1, {3, 2}, kLightGrey},  // down: no light, one line
      {0xF, 2, {3, 2}, kDarkGrey},  {0xF, 2, {2, 4}, kDarkGrey},   // pressed: two lines
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.edges << " " << c.look << " " << c.at.x() << "," << c.at.y());
    QImage image(10, 8, QImage::Format_RGB32);
    // Magenta is none of the expected colours, so a pixel the frame fails to paint shows up, the
    // light grey corners included.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    DrawFrame3D(painter, 0, 0, 10, 8, c.edges, c.look);
    // Ends the drawing before the image's pixels are read.
    painter.end();
    EXPECT_EQ(QColor(image.pixel(c.at)), c.colour);
  }
}

}  // namespace
}  // namespace taktor::window
