/*
 * Holds a memo as raw bytes and decodes it line by line each time it is painted. FitInto picks the
 * font and the box size from the line size and the area, so SetMemo runs it again when the line
 * size changes. Painting relies on the font chosen there.
 */
#include "player/window/dialogs/memo_box.h"

#include <QFontMetrics>
#include <QPainter>

#include "player/core/preview/song_preview.h"
#include "player/core/text/cp932_to_utf8.h"

namespace taktor::window {

MemoBox::MemoBox(QWidget* parent, const QFont& font)
    : QWidget(parent), baseFont_(font), memoFont_(font) {}

void MemoBox::SetMemo(const std::string& memo, int lineSize) {
  memo_ = memo;
  if (lineSize != lineSize_) {
    lineSize_ = lineSize;
    // Before the first FitInto there is no area, so the new line size is only stored for it.
    if (!area_.isEmpty()) {
      FitInto(area_);
    }
  }
  update();
}

QStringList MemoBox::Lines() const {
  QStringList lines;
  const size_t lineSize = static_cast<size_t>(lineSize_);
  const size_t full = lineSize * player::kPreviewMemoLines;
  // Blanks fill a short memo so that each line's offset is valid: at 28 bytes a line, a 40-byte
  // memo gives a full line, then 12 bytes and 16 blanks. Bytes past the last line are not shown.
  const std::string padded =
      memo_ + std::string(memo_.size() < full ? full - memo_.size() : 0, ' ');
  for (int line = 0; line < player::kPreviewMemoLines; ++line) {
    const char* bytes = padded.data() + static_cast<size_t>(line) * lineSize;
    lines << QString::fromStdString(player::Cp932ToUtf8(bytes, static_cast<size_t>(lineSize_)));
  }
  return lines;
}

void MemoBox::FitInto(const QRect& area) {
  area_ = area;
  QFont font = baseFont_;
  // The largest pixel size whose lines fit, from the one the area's height allows.
  int size = std::max(4, (area.height() - 4) / player::kPreviewMemoLines);
  int w = 0;
  int h = 0;
  // If not even size 4 fits, the loop ends with font, w and h still at 4, and the box may exceed
  // the area.
  for (; size >= 4; --size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    w = metrics.horizontalAdvance(QLatin1Char('9'));
    h = metrics.height();
    if (lineSize_ * w + w / 2 + 8 < area.width() &&
        player::kPreviewMemoLines * h + 8 < area.height()) {
      break;
    }
  }
  memoFont_ = font;
  const int width = lineSize_ * w + w / 2 + 8;
  const int height = player::kPreviewMemoLines * h + 8;
  // QRect's right() is the last column inside, so +1 makes the box end exactly there: right 399
  // and width 207 give a left edge of 193.
  setGeometry(area.right() + 1 - width, area.top(), width, height);
}

void MemoBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setFont(memoFont_);
  const QFontMetrics metrics(memoFont_);
  const int h = metrics.height();
  int line = 0;
  for (const QString& text : Lines()) {
    // drawText takes the baseline, so the ascent is added to the line's top.
    painter.drawText(4, 4 + line * h + metrics.ascent(), text);
    ++line;
  }
}

}  // namespace taktor::window
