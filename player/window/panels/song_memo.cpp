#include "player/window/panels/song_memo.h"

#include <QGuiApplication>
#include <QScreen>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/panels.h"
#include "player/window/templates/panel_template.h"

namespace taktor::window {

SongMemo::SongMemo(PanelState& panels, std::function<const char*()> memo,
                   std::function<void()> closed)
    : Panel(nullptr, panels), memo_(std::move(memo)), closed_(std::move(closed)) {
  setObjectName(QStringLiteral("SongMemo"));
  setAttribute(Qt::WA_DeleteOnClose);
  // A caption with Move and Close only: no minimise, maximise or resize.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

SongMemo::~SongMemo() {
  if (closed_) {
    closed_();
  }
}

// The client area holds the text area, its frame and margins; the window manager adds the
// caption and border around it.
void SongMemo::SetLineBytes(int bytes) {
  lineBytes_ = bytes;
  setFixedSize(lineBytes_ * panels_.cellWidth + 16, kMemoLines * panels_.cellHeight + 16);
  // Grown at the right edge of the desktop, it moves left to stay on it.
  if (!isVisible() || screen() == nullptr) {
    return;
  }
  const QRect desktop = screen()->availableGeometry();
  const QRect frame = frameGeometry();
  if (frame.right() > desktop.right()) {
    move(pos().x() - (frame.right() - desktop.right()), pos().y());
  }
}

QRect SongMemo::TextArea() const {
  return rect().adjusted(8, 8, -8, -8);
}

intptr_t SongMemo::HandleCommand(uint16_t code, intptr_t lParam) {
  if (code != CMD_SET_SONG_TEXT) {
    return 0;
  }
  showMemo_ = WordOf(lParam) != 0;
  repaint();
  return 0;
}

void SongMemo::paintEvent(QPaintEvent* event) {
  Panel::paintEvent(event);
  QPainter painter(this);
  const QRect frame = rect().adjusted(6, 6, -6, -6);
  painter.setPen(kWindowText);
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.fillRect(frame.adjusted(1, 1, -1, -1), kWindowColour);
  const char* memo = showMemo_ && memo_ ? memo_() : nullptr;
  if (memo == nullptr) {
    return;
  }
  const QRect area = TextArea();
  painter.setClipRect(area);
  for (int line = 0; line < kMemoLines; ++line) {
    DrawCellText(painter, panels_, area.left(), area.top() + line * panels_.cellHeight,
                 memo + line * lineBytes_, static_cast<size_t>(lineBytes_), kWindowText);
  }
}

namespace {

// Shows the memo window centred on the main window and kept on the desktop.
void ShowCentred(SongMemo* window, QWidget* mainWindow) {
  // Placed once it is shown, when its frame (caption and border) is known.
  window->show();
  const int width = window->frameGeometry().width();
  const int height = window->frameGeometry().height();
  const QRect owner = mainWindow != nullptr ? mainWindow->frameGeometry() : QRect();
  int left = owner.left() + (owner.width() - width) / 2;
  int top = owner.top() + (owner.height() - height) / 2;
  const QScreen* screen =
      mainWindow != nullptr ? mainWindow->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect desktop = screen->availableGeometry();
    if (top + height > desktop.bottom() + 1) {
      top = desktop.bottom() + 1 - height;
    }
    if (left + width > desktop.right() + 1) {
      left = desktop.right() + 1 - width;
    }
    if (top < desktop.top()) {
      top = desktop.top();
    }
    if (left < desktop.left()) {
      left = desktop.left();
    }
  }
  window->move(left, top);
}

// Opens a memo window made while the main window was still hidden (at start-up, before the main
// window has its place) when the main window is shown.
class ShowWithMainWindow : public QObject {
 public:
  ShowWithMainWindow(SongMemo* memo, QWidget* mainWindow) : QObject(memo), memo_(memo) {
    mainWindow->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* mainWindow = static_cast<QWidget*>(watched);
      mainWindow->removeEventFilter(this);
      ShowCentred(memo_, mainWindow);
      deleteLater();
    }
    return false;
  }

 private:
  SongMemo* memo_;
};

}  // namespace

SongMemo* CreateSongMemo(QWidget* mainWindow, PanelState& panels, std::function<const char*()> memo,
                         std::function<void()> closed) {
  const PanelTemplate* tmpl = LoadTemplate(kSongMemoTemplate);
  if (tmpl == nullptr) {
    return nullptr;
  }
  auto* window = new SongMemo(panels, std::move(memo), std::move(closed));
  window->setWindowTitle(QString::fromLatin1(tmpl->caption));
  window->SetLineBytes(kMemoLineBytes);
  if (mainWindow != nullptr && !mainWindow->isVisible()) {
    new ShowWithMainWindow(window, mainWindow);
  } else {
    ShowCentred(window, mainWindow);
  }
  return window;
}

}  // namespace taktor::window
