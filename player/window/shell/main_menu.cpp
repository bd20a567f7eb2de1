/*
 * Builds the menu bar and the system menu from actions that report their id through two callbacks.
 * Add makes each item of the bar and files it in items_ by id; the system menu then borrows two
 * whole popups and two single items from the bar. Items made for the system menu alone are filed
 * in copies_, so greying has to reach both containers, while a check mark needs only the shared
 * action.
 */
#include "player/window/shell/main_menu.h"

#include <utility>

namespace taktor::window {

MainMenu::MainMenu(QMenuBar* bar, std::function<void(uint16_t)> command,
                   std::function<void(uint16_t)> systemCommand)
    : command_(std::move(command)), systemCommand_(std::move(systemCommand)) {
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  Add(file, "&Open...", IDM_OPEN, kOpenDialogBuilt)->setShortcut(QKeySequence::Open);
  file->addSeparator();
  Add(file, "E&xit", IDM_EXIT)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* play = bar->addMenu(QStringLiteral("&Play"));
  Add(play, "&Stop", IDM_STOP);
  Add(play, "&Play", IDM_PLAY);
  Add(play, "Pa&use", IDM_PAUSE);
  play->addSeparator();
  Add(play, "Song Re&wind", IDM_REWIND);
  Add(play, "Song S&kip", IDM_SKIP);
  play->addSeparator();
  Add(play, "&Go to Measure...", IDM_GO_TO_MEASURE)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  play->addSeparator();
  // Qt flips the mark of a checkable item itself at a click; the window then sets it again from
  // its own setting through SetCheck.
  Add(play, "Auto &Repeat", IDM_AUTO_REPEAT)->setCheckable(true);

  QMenu* option = bar->addMenu(QStringLiteral("&Option"));
  QMenu* switches = option->addMenu(QStringLiteral("&Display Switch"));
  for (auto [text, id] : {std::pair{"M&enu", IDM_SWITCH_MENU},
                          {"&Toolbar", IDM_SWITCH_TOOLBAR},
                          {"T&itlebar", IDM_SWITCH_TITLEBAR},
                          {"&Statusbar", IDM_SWITCH_STATUSBAR},
                          {"&Channels", IDM_SWITCH_CHANNELS}}) {
    Add(switches, text, id)->setCheckable(true);
  }
  switches->addSeparator();
  Add(switches, "Song Mem&o", IDM_SWITCH_SONGMEMO)->setCheckable(true);
  option->addSeparator();
  Add(option, "MIDI Por&t...", IDM_MIDI_PORT, kPortDialogBuilt);

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  Add(help, "&About Taktor...", IDM_ABOUT);
  // Has to come last, because it looks up the MIDI Port and About items that were added above.
  BuildSystemMenu(play, switches);
}

MainMenu::~MainMenu() = default;

// The window's own items first, then the player's: Open, the Play and Display Switch popups (the
// menu bar's own), MIDI Port and About.
void MainMenu::BuildSystemMenu(QMenu* play, QMenu* switches) {
  // Made without a parent, so the unique_ptr owns it. Adding the popups and actions of the menu
  // bar does not pass their ownership to this menu.
  system_ = std::make_unique<QMenu>();
  system_->setObjectName(QStringLiteral("SystemMenu"));
  auto window = [this](const char* text, uint16_t code) {
    QAction* action = system_->addAction(QString::fromLatin1(text));
    action->setData(code);
    QObject::connect(action, &QAction::triggered, [this, code] { systemCommand_(code); });
    copies_.emplace(code, action);
  };
  window("&Restore", SC_RESTORE);
  window("M&inimize", SC_MINIMIZE);
  window("Ma&ximize", SC_MAXIMIZE);
  system_->addSeparator();
  window("&Close", SC_CLOSE);
  system_->addSeparator();
  QAction* open = system_->addAction(QStringLiteral("&Open"));
  open->setData(IDM_OPEN);
  open->setEnabled(kOpenDialogBuilt);
  QObject::connect(open, &QAction::triggered, [this] { command_(IDM_OPEN); });
  copies_.emplace(IDM_OPEN, open);
  system_->addMenu(play);
  system_->addSeparator();
  system_->addMenu(switches);
  system_->addAction(Item(IDM_MIDI_PORT));
  system_->addAction(Item(IDM_ABOUT));
}

QAction* MainMenu::Add(QMenu* menu, const char* text, uint16_t id, bool enabled) {
  QAction* action = menu->addAction(QString::fromLatin1(text));
  action->setEnabled(enabled);
  action->setData(id);
  QObject::connect(action, &QAction::triggered, [this, id] { command_(id); });
  // An id may be used once in the bar: a second item would replace the first here, and SetCheck
  // and SetEnabled would no longer reach the first.
  items_[id] = action;
  return action;
}

QAction* MainMenu::Item(uint16_t id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

void MainMenu::SetCheck(uint16_t id, bool checked) {
  if (QAction* item = Item(id)) {
    // setChecked does not emit triggered, so setting a mark from code sends no command back.
    item->setChecked(checked);
  }
}

void MainMenu::SetEnabled(uint16_t id, bool enabled) {
  if (QAction* item = Item(id)) {
    item->setEnabled(enabled);
  }
  // Open has a second action in the system menu with a shorter text, and it is greyed here along
  // with the bar's own.
  auto [first, last] = copies_.equal_range(id);
  for (auto it = first; it != last; ++it) {
    it->second->setEnabled(enabled);
  }
}

void MainMenu::EnablePlayItems(bool enable) {
  for (uint16_t id : {IDM_STOP, IDM_PLAY, IDM_PAUSE, IDM_REWIND, IDM_SKIP, IDM_GO_TO_MEASURE}) {
    SetEnabled(id, enable);
  }
}

void MainMenu::EnableQueueSteps(bool enable) {
  // Called with true after EnablePlayItems(false), it leaves just these two usable among the play
  // items.
  SetEnabled(IDM_REWIND, enable);
  SetEnabled(IDM_SKIP, enable);
}

std::vector<QAction*> MainMenu::KeyedItems() const {
  std::vector<QAction*> keyed;
  for (const auto& [id, action] : items_) {
    if (!action->shortcut().isEmpty()) {
      keyed.push_back(action);
    }
  }
  return keyed;
}

}  // namespace taktor::window
