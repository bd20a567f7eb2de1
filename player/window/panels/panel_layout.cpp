// Making the three stacked panels and keeping the main window as high as the panels shown.
#include <QLayout>
#include <QMainWindow>
#include <cstdio>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/panels/channel_panel.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/status_bar.h"
#include "player/window/panels/title_bar.h"
#include "player/window/panels/toolbar.h"

namespace taktor::window {

namespace {

// The index is not checked here; LayoutPanels checks its own before calling.
QWidget* PanelWidget(const PanelState& panels, int index) {
  return panels.panels[index].window;
}

// The height the main window needs beside its client area (a menu bar shown above it).
int HeightBesideClient(QWidget* mainWindow, QWidget* client) {
  if (client == mainWindow) {
    return 0;
  }
  if (auto* window = qobject_cast<QMainWindow*>(mainWindow)) {
    QWidget* menu = window->menuWidget();
    // isHidden is true only for a menu that was itself hidden, so the menu also counts while the
    // main window is not yet on screen.
    if (menu != nullptr && !menu->isHidden()) {
      return menu->sizeHint().height();
    }
  }
  return 0;
}

}  // namespace

// Falls back to the main window itself when there is no central widget; LayoutPanels then skips
// its separate client steps and adds no menu height.
QWidget* ClientArea(QWidget* mainWindow) {
  if (auto* window = qobject_cast<QMainWindow*>(mainWindow)) {
    if (window->centralWidget() != nullptr) {
      return window->centralWidget();
    }
  }
  return mainWindow;
}

// This and the three lookups below give nullptr when the slot is empty or holds another kind of
// panel.
ToolBar* Toolbar(const PanelState& panels) {
  return dynamic_cast<ToolBar*>(PanelWidget(panels, kToolbarPanel));
}
TitleBar* TitleStrip(const PanelState& panels) {
  return dynamic_cast<TitleBar*>(PanelWidget(panels, kTitlePanel));
}
StatusBar* StatusStrip(const PanelState& panels) {
  return dynamic_cast<StatusBar*>(PanelWidget(panels, kStatusPanel));
}
ChannelBar* ChannelPanel(const PanelState& panels) {
  return dynamic_cast<ChannelBar*>(PanelWidget(panels, kChannelPanel));
}

bool CreateToolbar(QWidget* mainWindow, WindowState& state) {
  if (PanelWidget(state.panels, kToolbarPanel) != nullptr) {
    return true;
  }
  auto* toolbar = new ToolBar(mainWindow, ClientArea(mainWindow), state);
  // `height` keeps the panel's full height while `visibleHeight` is what it takes up now, 0 when
  // hidden. That is how LayoutPanels can bring a hidden panel back at its old size.
  PanelSlot& slot = state.panels.panels[kToolbarPanel];
  slot.window = toolbar;
  slot.height = static_cast<int16_t>(toolbar->height());
  slot.width = static_cast<int16_t>(toolbar->PanelWidth());
  slot.visibleHeight = slot.height;
  return true;
}

bool CreateTitleStrip(QWidget* mainWindow, PanelState& panels) {
  if (PanelWidget(panels, kTitlePanel) != nullptr) {
    return true;
  }
  auto* strip = new TitleBar(ClientArea(mainWindow), panels);
  PanelSlot& slot = panels.panels[kTitlePanel];
  slot.window = strip;
  slot.height = static_cast<int16_t>(strip->height());
  slot.width = static_cast<int16_t>(strip->PanelWidth());
  slot.visibleHeight = slot.height;
  // The strip is already in its slot at this point, also when it has no line and false is
  // returned.
  return strip->Line() != nullptr;
}

bool CreateStatusStrip(QWidget* mainWindow, PanelState& panels) {
  PanelSlot& slot = panels.panels[kStatusPanel];
  if (PanelWidget(panels, kStatusPanel) == nullptr) {
    auto* strip = new StatusBar(ClientArea(mainWindow), panels);
    slot.window = strip;
    slot.height = static_cast<int16_t>(strip->height());
    slot.width = static_cast<int16_t>(strip->PanelWidth());
  }
  // Runs for an existing strip too, so a repeated call marks it as taking its full height again;
  // the other create functions return early instead.
  slot.visibleHeight = slot.height;
  return true;
}

bool CreateChannelPanel(QWidget* mainWindow, PanelState& panels, const ChannelEngine& engine) {
  if (PanelWidget(panels, kChannelPanel) != nullptr) {
    return true;
  }
  auto* panel = new ChannelBar(ClientArea(mainWindow), panels, engine);
  PanelSlot& slot = panels.panels[kChannelPanel];
  slot.window = panel;
  slot.height = static_cast<int16_t>(panel->height());
  slot.width = static_cast<int16_t>(panel->PanelWidth());
  // The panel starts hidden and adds nothing to the window's height until LayoutPanels shows it
  // and copies `height` here.
  slot.visibleHeight = 0;
  panel->hide();
  return true;
}

// Shows or hides one panel, then derives the window's size from the visible slots and has the
// affected panels place themselves again. Returns 0, with nothing changed, for an index out of
// range or a panel to show that was never made. Hiding a missing panel still redoes the layout and
// returns 1.
int LayoutPanels(QWidget* mainWindow, PanelState& panels, int index, bool show) {
  if (index < 0 || index >= kPanelCount) {
    return 0;
  }
  QWidget* client = ClientArea(mainWindow);
  PanelSlot& slot = panels.panels[index];
  QWidget* panel = PanelWidget(panels, index);
  int firstToFit = index;
  if (show) {
    if (panel == nullptr) {
      return 0;
    }
    slot.visibleHeight = slot.height;
    panel->show();
  } else {
    if (panel != nullptr) {
      slot.visibleHeight = 0;
      panel->hide();
    }
    // A hidden panel needs no new place, so fitting starts with the one after it.
    firstToFit = index + 1;
  }
  int maxWidth = panels.panels[kToolbarPanel].width;
  bool widthSet = false;
  int totalHeight = 0;
  for (const PanelSlot& each : panels.panels) {
    if (each.window == nullptr || each.visibleHeight == 0) {
      continue;
    }
    totalHeight += each.height;
    // The first visible panel replaces the starting width even when it is narrower. With a hidden
    // toolbar of 400, a title strip of 300 alone gives 300, and a channel panel of 520 beside it
    // raises that to 520.
    if (!widthSet || each.width > maxWidth) {
      maxWidth = each.width;
    }
    widthSet = true;
  }
  // Without the toolbar or the title strip the toolbar's width still bounds the window.
  if (panels.panels[kToolbarPanel].visibleHeight == 0 &&
      panels.panels[kTitlePanel].visibleHeight == 0) {
    maxWidth = panels.panels[kToolbarPanel].width;
  }
  panels.panelsMaxWidth = static_cast<int16_t>(maxWidth);
  panels.panelsTotalHeight = static_cast<int16_t>(totalHeight);
  // The client area first takes its new height, so that the strips anchored at its bottom place
  // themselves against it.
  const int beside = HeightBesideClient(mainWindow, client);
  if (client != mainWindow) {
    client->setFixedHeight(totalHeight);
    // The window's own limits follow the client area's before it is resized.
    if (mainWindow->layout() != nullptr) {
      mainWindow->layout()->activate();
    }
  }
  // Never taller than the panels, also when a window manager would make it so.
  mainWindow->setMaximumHeight(totalHeight + beside);
  // With panels of 40, 20 and 18 and a menu of 22, the limit and the new height are both 78 + 22 =
  // 100.
  mainWindow->resize(mainWindow->width(), totalHeight + beside);
  // The window's layout may have given the client area another height during the resize; it must
  // be right before the strips below measure against it.
  if (client != mainWindow) {
    client->resize(client->width(), totalHeight);
  }
  // The status strip sits at the client area's bottom, which moves with any panel's height.
  for (int i = 0; i < kPanelCount; ++i) {
    // Panels before the changed one keep their place, since nothing above them moved.
    if (i < firstToFit && i != kStatusPanel) {
      continue;
    }
    SendCommand(PanelWidget(panels, i), CMD_FIT_WIDTH,
                CommandArg(ClientWidth{static_cast<uint16_t>(client->width())}));
  }
  return 1;
}

// Times are cut to whole seconds, and minutes wrap at 100 so that the text is always 11 characters
// and each digit keeps its cell. 65500 and 3725000 ms give " 1:05-62:05".
QByteArray FormatTimeText(uint32_t elapsedMs, uint32_t totalMs) {
  const uint32_t elapsed = elapsedMs / 1000;
  const uint32_t total = totalMs / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%2u:%02u-%2u:%02u", (elapsed / 60) % 100, elapsed % 60,
                (total / 60) % 100, total % 60);
  return text;
}

QByteArray FormatMeasureText(uint16_t measure) {
  // Measure 0 gives an empty text. Others are padded to five places, enough for 65535, so that the
  // digits stay right-aligned: 12 becomes three spaces and "12".
  if (measure == 0) {
    return {};
  }
  char text[16];
  std::snprintf(text, sizeof text, "%5u", static_cast<unsigned>(measure));
  return text;
}

}  // namespace taktor::window
