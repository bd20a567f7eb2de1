#include "player/window/shell/main_menu.h"

#include <QKeySequence>
#include <QMenu>
#include <utility>

namespace taktor::window {

MainMenu::MainMenu(QMenuBar* bar, std::function<void(uint16_t)> command)
    : command_(std::move(command)) {
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  Add(file, "&Open...", IDM_OPEN)->setShortcut(QKeySequence::Open);
  file->addSeparator();
  Add(file, "E&xit", IDM_EXIT);

  QMenu* play = bar->addMenu(QStringLiteral("&Play"));
  Add(play, "&Stop", IDM_STOP);
  Add(play, "&Play", IDM_PLAY);
  Add(play, "Pa&use", IDM_PAUSE);
  play->addSeparator();
  Add(play, "Song Re&wind", IDM_REWIND);
  Add(play, "Song S&kip", IDM_SKIP);
  play->addSeparator();
  Add(play, "Auto &Repeat", IDM_AUTO_REPEAT)->setCheckable(true);

  QMenu* option = bar->addMenu(QStringLiteral("&Option"));
  QMenu* switches = option->addMenu(QStringLiteral("&Display Switch"));
  for (auto [text, id] : {std::pair{"M&enu", IDM_SWITCH_MENU},
                          {"&Toolbar", IDM_SWITCH_TOOLBAR},
                          {"T&itlebar", IDM_SWITCH_TITLEBAR},
                          {"&Statusbar", IDM_SWITCH_STATUSBAR}}) {
    Add(switches, text, id, false)->setCheckable(true);
  }
  switches->addSeparator();
  Add(switches, "Song Mem&o", IDM_SWITCH_SONGMEMO, false)->setCheckable(true);
  option->addSeparator();
  Add(option, "MIDI Por&t...", IDM_MIDI_PORT, false);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  Add(help, "&About Taktor...", IDM_ABOUT);
}

QAction* MainMenu::Add(QMenu* menu, const char* text, uint16_t id, bool enabled) {
  QAction* action = menu->addAction(QString::fromLatin1(text));
  action->setEnabled(enabled);
  action->setData(id);
  QObject::connect(action, &QAction::triggered, [this, id] { command_(id); });
  items_[id] = action;
  return action;
}

QAction* MainMenu::Item(uint16_t id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

void MainMenu::SetCheck(uint16_t id, bool checked) {
  if (QAction* item = Item(id)) item->setChecked(checked);
}

void MainMenu::EnablePlayItems(bool enable) {
  for (uint16_t id : {IDM_STOP, IDM_PLAY, IDM_PAUSE, IDM_REWIND, IDM_SKIP}) {
    if (QAction* item = Item(id)) item->setEnabled(enable);
  }
}

}  // namespace taktor::window
