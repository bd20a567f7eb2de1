// The open dialog's memo box: the memo of the song under the cursor, 12 lines of 28 characters
// (30 for RCP3.0) in a fixed-pitch font fitted to its area, in a black frame.
#pragma once

#include <QFont>
#include <QWidget>
#include <string>

namespace taktor::window {

class MemoBox : public QWidget {
 public:
  // Draws in `font` (the panel font), sized to the area it is fitted into.
  MemoBox(QWidget* parent, const QFont& font);
  // `memo` holds the stored bytes (code page 932), `lineSize` bytes a line.
  void SetMemo(const std::string& memo, int lineSize);
  void Clear() { SetMemo({}, lineSize_); }
  // The lines as shown, decoded, blank-padded to the line size.
  QStringList Lines() const;
  // Fits the font and the box into `area` (dialog coordinates), right-aligned there.
  void FitInto(const QRect& area);
  const QRect& Area() const { return area_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string memo_;
  int lineSize_ = 28;
  QRect area_;
  QFont baseFont_;
  QFont memoFont_;
};

}  // namespace taktor::window
