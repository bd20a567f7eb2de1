/*
 * Turns a press, drag and release of the left mouse button into at most one notification to the
 * parent. The mouse handlers share tracking_, inside_ and trackStart_ for the press in progress,
 * while state_ holds the lasting state, which a completed click or BTN_SET_STATE changes.
 * paintEvent merges the two into one look, which picks the frame, the row of the shared bitmap and
 * the picture's shift. The bitmap is borrowed from the cache for the button's whole life.
 */
#include "player/window/controls/bitmap_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/bitmap_cache.h"
#include "player/window/controls/frame_3d.h"

namespace taktor::window {
int LeadingNumber(const char* text) {
  int value = 0;
  for (; text != nullptr && *text >= '0' && *text <= '9'; ++text) {
    // Cut to 16 bits after each digit, so a long number wraps instead of overflowing the int:
    // "65537" gives 1.
    value = (value * 10 + (*text - '0')) & 0xFFFF;
  }
  return value;
}

void DrawPicture(QPainter& painter, int x, int y, const QImage& bitmap, const QRect& source) {
  // The painter's scale to device pixels (the screen's, or the one of the image it renders to).
  const qreal ratio = painter.deviceTransform().m11();
  if (ratio == std::floor(ratio)) {
    // Whole-number ratios: the painter's own scaling is nearest-neighbour without smoothing.
    painter.drawImage(QRect(x, y, source.width(), source.height()), bitmap, source);
    return;
  }
  // Fractional ratios: scale by the nearest whole number and draw one image pixel per device
  // pixel, centred where the picture would sit and snapped to the device's pixels.
  const int scale = std::max(1, static_cast<int>(std::lround(ratio)));
  QImage cell = bitmap.copy(source).scaled(source.width() * scale, source.height() * scale,
                                           Qt::IgnoreAspectRatio, Qt::FastTransformation);
  cell.setDevicePixelRatio(ratio);
  // The cell is measured in device pixels, so dividing by the ratio gives its logical size. At
  // ratio 1.25 a 17-pixel cell stays 17 device pixels, 13.6 logical, and moves right by 1.7; for x
  // = 0 that is device pixel 2.125, snapped to 2.
  const qreal left = x + (source.width() - cell.width() / ratio) / 2;
  const qreal top = y + (source.height() - cell.height() / ratio) / 2;
  painter.drawImage(QPointF(std::round(left * ratio) / ratio, std::round(top * ratio) / ratio),
                    cell);
}

BitmapButton::BitmapButton(uint16_t id, const QString& text, QWidget* parent, BitmapCache* cache)
    : QWidget(parent),
      id_(id),
      text_(text),
      cache_(cache != nullptr ? cache : &BitmapCache::Shared()) {
  // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
  // widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setProperty("controlId", id);
  // May stay null, and the button then paints its frame alone. The cache must outlive the button,
  // because the destructor gives the reference back.
  bitmap_ = cache_->Acquire(static_cast<uint16_t>(LeadingNumber(text_.toLatin1().constData())));
}

BitmapButton::~BitmapButton() {
  cache_->Release(bitmap_);
  bitmap_ = nullptr;
}

// Asks for no repaint. While the width or height is 0, paintEvent leaves the picture out.
void BitmapButton::SetPicture(int width, int height, int index) {
  pictureWidth_ = width;
  pictureHeight_ = height;
  pictureIndex_ = index;
}

intptr_t BitmapButton::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case BTN_SET_STATE: {
      const ButtonLook look = ArgOf<ButtonLook>(lParam);
      // An unchanged state costs no paint. Otherwise repaint() draws before the command returns,
      // while update() lets Qt merge several changes into one later paint.
      if (look.state != state_) {
        state_ = look.state;
        if (look.repaintNow) {
          repaint();
        } else {
          update();
        }
      }
      return 0;
    }
    case BTN_GET_STATE:
      return state_;
    default:
      return 0;
  }
}

bool BitmapButton::event(QEvent* event) {
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  return QWidget::event(event);
}

void BitmapButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    update();
  }
  QWidget::changeEvent(event);
}

void BitmapButton::paintEvent(QPaintEvent* /*event*/) {
  ++paintCount_;
  // The pressed look exists only here and never enters state_, so dragging off the button brings
  // the old look back by itself.
  const bool pressedLook = tracking_ && inside_ && (trackStart_ & BTN_STATE_DISABLED) == 0;
  const uint16_t look = pressedLook ? BTN_STATE_PRESSED : state_;
  QPainter painter(this);
  DrawFrame3D(painter, 0, 0, width(), height(), 0xF, look);
  if (bitmap_ == nullptr || pictureWidth_ <= 0 || pictureHeight_ <= 0) {
    return;
  }
  // The bitmap's rows are disabled, up and down. The mask 3 covers both down (1) and pressed (2),
  // which also shift the picture one pixel right and down. Picture 2 in 17 x 11 cells, pressed, is
  // cut from x 34, y 22.
  const int row = (look & BTN_STATE_DISABLED) != 0 ? 0 : ((look & 3) != 0 ? 2 : 1);
  const int shift = (look & 3) != 0 ? 1 : 0;
  const QRect source(pictureIndex_ * pictureWidth_, row * pictureHeight_, pictureWidth_,
                     pictureHeight_);
  DrawPicture(painter, (width() - pictureWidth_) / 2 + shift,
              (height() - pictureHeight_) / 2 + shift, *bitmap_, source);
}

void BitmapButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || tracking_) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The release decides by the state at the press, even if a BTN_SET_STATE arrives in between.
  trackStart_ = state_;
  tracking_ = true;
  inside_ = true;
  if ((trackStart_ & BTN_STATE_DISABLED) == 0) {
    repaint();
  }
}

void BitmapButton::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) {
    return;
  }
  // Qt keeps sending moves to the widget that took the press, also from outside it, so inside_ can
  // turn false and true again; only a crossing repaints.
  const bool inside = rect().contains(event->position().toPoint());
  if (inside != inside_) {
    inside_ = inside;
    repaint();
  }
}

void BitmapButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_ || event->button() != Qt::LeftButton) {
    return;
  }
  tracking_ = false;
  const bool inside = rect().contains(event->position().toPoint());
  uint16_t notification = 0;
  if (inside) {
    if ((buttonStyle_ & BTN_STYLE_TOGGLE) != 0) {
      state_ = trackStart_ == BTN_STATE_UP ? BTN_STATE_DOWN : BTN_STATE_UP;
      notification = state_ == BTN_STATE_DOWN ? BTN_NOTIFY_DOWN : BTN_NOTIFY_UP;
    } else if (trackStart_ == BTN_STATE_UP) {
      state_ = BTN_STATE_DOWN;
      notification = BTN_NOTIFY_DOWN;
    }
  }
  update();
  // Comes last, with tracking ended and state_ already new, so that the parent's handler can read
  // or replace the state; the queued update() then paints what the handler left.
  if (notification != 0) {
    SendCommand(parentWidget(), notification, WordArg(id_));
  }
}

}  // namespace taktor::window
