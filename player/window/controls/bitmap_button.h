// The toolbar's bitmap push and toggle buttons (window class 3DBTN): a light-grey 3D button
// showing one picture of a shared bitmap, with up, down, pressed and disabled looks. It tracks the
// mouse itself and tells its parent about a completed click with BTN_NOTIFY_DOWN or BTN_NOTIFY_UP
// (lParam: WordArg(its id)). Its owner sets and reads the state through BTN_SET_STATE and
// BTN_GET_STATE.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "player/window/commands/command_dispatch.h"

namespace taktor::window {

class BitmapCache;

constexpr uint16_t BTN_NOTIFY_UP = 0x1000;    // a toggle button went up
constexpr uint16_t BTN_NOTIFY_DOWN = 0x1001;  // the button went down
constexpr uint16_t BTN_SET_STATE = 0x2000;    // ButtonLook
constexpr uint16_t BTN_GET_STATE = 0x2001;    // result: the state word

constexpr uint16_t BTN_STATE_UP = 0;
constexpr uint16_t BTN_STATE_DOWN = 1;
constexpr uint16_t BTN_STATE_PRESSED = 2;  // only painted while the mouse holds the button
constexpr uint16_t BTN_STATE_DISABLED = 0x4000;
constexpr uint16_t BTN_STYLE_TOGGLE = 0x0008;

class BitmapButton : public QWidget, public CommandTarget {
  Q_OBJECT

 public:
  // `text` is "bitmap id:picture index:(name)"; the button reads only the bitmap id from it. The
  // creator sets the picture words and the style with SetPicture and SetButtonStyle.
  BitmapButton(uint16_t id, const QString& text, QWidget* parent, BitmapCache* cache = nullptr);
  ~BitmapButton() override;

  uint16_t Id() const { return id_; }
  const QString& Text() const { return text_; }
  void SetPicture(int width, int height, int index);
  void SetButtonStyle(uint16_t style) { buttonStyle_ = style; }
  uint16_t ButtonStyle() const { return buttonStyle_; }
  uint16_t State() const { return state_; }
  bool HasBitmap() const { return bitmap_ != nullptr; }
  const QImage* Bitmap() const { return bitmap_; }
  int PaintCount() const { return paintCount_; }

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  uint16_t id_;
  QString text_;
  BitmapCache* cache_;
  const QImage* bitmap_ = nullptr;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  int pictureIndex_ = 0;
  uint16_t buttonStyle_ = 0;
  uint16_t state_ = BTN_STATE_UP;
  bool tracking_ = false;
  bool inside_ = false;
  uint16_t trackStart_ = 0;
  int paintCount_ = 0;
};

// The decimal digits at the start of `text`, up to the first non-digit (none gives 0): how the
// numbers of a button's text ("1024:2:(PLAY)") and of its picture size ("17:11") are read.
int LeadingNumber(const char* text);

// Draws one picture cell of `bitmap` at `x`, `y` (logical pixels). On a scaled screen each of its
// pixels becomes a square of whole device pixels (the nearest whole scale, centred on the same
// place), so that pixel art stays crisp.
void DrawPicture(QPainter& painter, int x, int y, const QImage& bitmap, const QRect& source);

}  // namespace taktor::window
