// The song memo window (window class SongMemo): a small top-level window showing the loaded
// song's memo, 12 lines of 28 characters (30 for songs stored as RCP3.0), black on white in the
// panel font.
#pragma once

#include <functional>

#include "player/window/panels/panel_frame.h"

namespace taktor::window {

constexpr int kMemoLines = 12;
constexpr int kMemoLineBytes = 28;
constexpr int kRcp3MemoLineBytes = 30;

class SongMemo : public Panel {
  Q_OBJECT

 public:
  // `memo` gives the loaded song's memo (12 lines of LineBytes()), or nullptr when none is
  // available.
  SongMemo(PanelState& panels, std::function<const char*()> memo, std::function<void()> closed);
  ~SongMemo() override;

  // The text area (inside the black frame and the white margin).
  QRect TextArea() const;
  bool ShowsMemo() const { return showMemo_; }
  // The characters of each memo line: 28, or 30 for a song stored as RCP3.0. The window sizes
  // its text area to them, its top-left corner kept as long as it stays on the desktop.
  void SetLineBytes(int bytes);
  int LineBytes() const { return lineBytes_; }

  // CMD_SET_SONG_TEXT: lParam 1 after a successful load (show the memo), 0 after a failed one.
  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<const char*()> memo_;
  std::function<void()> closed_;
  bool showMemo_ = true;
  int lineBytes_ = kMemoLineBytes;
};

}  // namespace taktor::window
