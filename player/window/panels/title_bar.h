// The title strip (window class TitleBar): one read-only line with the loaded song's title,
// decoded from code page 932 and drawn in the panel font.
#pragma once

#include <QByteArray>

#include "player/window/panels/panel_frame.h"

namespace taktor::window {

// The title line: a bordered white field; a full-width character takes two cells.
class TitleLine : public QWidget {
  Q_OBJECT

 public:
  TitleLine(uint16_t id, QWidget* parent);
  void SetText(const QByteArray& bytes);
  const QByteArray& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QByteArray text_;
};

class TitleBar : public Panel {
  Q_OBJECT

 public:
  TitleBar(QWidget* client);
  int PanelWidth() const override;
  TitleLine* Line() const { return line_; }

  // CMD_FIT_WIDTH and CMD_SET_SONG_TEXT (lParam: const char* title, NUL-terminated).
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 private:
  TitleLine* line_ = nullptr;
};

// What the title line shows of a title: at most its first 64 bytes, trailing blanks and tabs
// removed.
QByteArray TitleLineText(const char* title);

}  // namespace taktor::window
