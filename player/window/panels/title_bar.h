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
  TitleLine(uint16_t id, QWidget* parent, const PanelState& panels);
  void SetText(const QByteArray& bytes);
  const QByteArray& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QByteArray text_;
  const PanelState& panels_;
};

constexpr int kTitleBytes = 64;
constexpr int kTitleLineCells = 65;

class TitleBar : public Panel {
  Q_OBJECT

 public:
  TitleBar(QWidget* client, PanelState& panels);
  int PanelWidth() const override;
  TitleLine* Line() const { return line_; }
  // The bytes of the title behind the pointer CMD_SET_SONG_TEXT brings: 64, or 128 for a song
  // stored as RCP3.0. The title line widens to hold a title longer than its 64 characters.
  void SetTitleSize(int bytes) { titleSize_ = bytes; }

  // CMD_FIT_WIDTH and CMD_SET_SONG_TEXT (lParam: const char* title, NUL-terminated).
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 private:
  void FitLineToText();

  TitleLine* line_ = nullptr;
  int titleSize_ = kTitleBytes;
  int lineCells_ = kTitleLineCells;
};

// What the title line shows of a title: at most its first `size` bytes (up to a NUL), trailing
// blanks and tabs removed.
QByteArray TitleLineText(const char* title, int size = kTitleBytes);

}  // namespace taktor::window
