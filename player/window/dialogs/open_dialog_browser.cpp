// The directory side of the open dialog: the places and folders of the directory list, the
// history combo, reading the current folder into the file list, and the drive error.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "player/core/browser/directory_history.h"
#include "player/core/browser/folder_paths.h"
#include "player/core/player_state.h"
#include "player/window/dialogs/directory_list.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/dialogs/open_dialog.h"
#include "player/window/templates/open_dialog_ids.h"

namespace taktor::window {
namespace {

constexpr char kDriveErrorFormat[] = "Cannot read %s.\nPlease, check it.";

}  // namespace

// Puts the folder in place of the two characters "%s" by text replacement, so a percent sign in a
// folder name has no special effect. The result is the button pressed.
int OpenDialog::ShowDriveError(const std::string& folder) {
  std::string text = kDriveErrorFormat;
  text.replace(text.find("%s"), 2, folder);
  const std::string caption = windowTitle().toStdString();
  return ShowMessageBox(this, text.c_str(), caption.c_str(), MB_RETRYCANCEL | MB_ICONEXCLAMATION);
}

// Reads the folder into listing_, asking after each failure until it succeeds or the user stops
// retrying. Success sets listingFresh_, which lets the next RefreshListing() use this listing
// without a second read; giving up leaves an empty listing.
bool OpenDialog::ProbeFolder(const std::string& folder) {
  platform::Clock& clock = env_.clock != nullptr ? *env_.clock : platform::CurrentClock();
  for (;;) {
    listing_ = player::ListFolder(folder, env_.answerLimitMs, clock, env_.reader);
    if (listing_.status == player::FolderStatus::kReadable) {
      listingFresh_ = true;
      return true;
    }
    if (ShowDriveError(folder) != IDRETRY) {
      listingFresh_ = false;
      listing_ = {};
      return false;
    }
  }
}

void OpenDialog::RefreshListing(bool rebuild, bool fill) {
  // Set before the rebuild, because RebuildDirectoryList() reads readable_ to decide whether to
  // show folders.
  readable_ = fill;
  if (rebuild) {
    RebuildDirectoryList();
  }
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  updating_ = true;
  files->clear();
  if (fill) {
    // A fresh listing is used once; later fills, such as a change of mask, read the folder again.
    // Unlike ProbeFolder(), this read shows no error box.
    if (!listingFresh_) {
      platform::Clock& clock = env_.clock != nullptr ? *env_.clock : platform::CurrentClock();
      listing_ = player::ListFolder(currentDir_, env_.answerLimitMs, clock, env_.reader);
    }
    listingFresh_ = false;
    const std::string mask = CurrentMask().toStdString();
    for (const std::string& name : listing_.files) {
      if (player::MatchesMask(name, mask)) {
        files->addItem(QString::fromStdString(name));
      }
    }
  }
  updating_ = false;
  // Songs already in the play queue are left out of the file list, but only those from this
  // folder, since the list shows bare names.
  if (state_.settings.exceptionFlag != 0) {
    for (const std::string& path : QueueListPaths()) {
      if (player::FolderOf(path) == currentDir_) {
        RemoveFromFileList(player::NameOf(path));
      }
    }
  }
  SetButtonStates();
}

void OpenDialog::RebuildDirectoryList() {
  auto* list = Get<QListWidget>(ID_OPEN_DIRECTORY_LIST);
  // No updating_ guard is needed: only double clicks are connected for this list.
  list->clear();
  const int holder = player::PlaceOf(places_, currentDir_);
  QListWidgetItem* current = nullptr;
  for (int i = 0; i < static_cast<int>(places_.size()); ++i) {
    const player::Place& place = places_[static_cast<size_t>(i)];
    QListWidgetItem* item =
        AddFolderItem(list, QString::fromStdString(place.label), place.path, place.kind, 0);
    if (i != holder) {
      continue;
    }
    current = item;
    // Under an unreadable folder only the places are listed, with the one holding it selected.
    if (!readable_) {
      continue;
    }
    // The place's own folder, each folder below it down to the current one, its subfolders.
    current =
        AddFolderItem(list, QString::fromStdString(place.path), place.path, player::kOpenFolder, 1);
    int level = 1;
    size_t at = place.path == "/" ? 1 : place.path.size() + 1;
    // Adds a row for each folder between the place and the current one. For the place /home/u and
    // the folder /home/u/songs/new, `at` starts at 8 and gives "songs" at level 2, then 14 gives
    // "new" at level 3, and 18 ends the loop; subfolders follow at level 4. When the current
    // folder is the place itself, the size test skips the loop.
    while (at < currentDir_.size() + 1 && currentDir_.size() > place.path.size()) {
      size_t slash = currentDir_.find('/', at);
      if (slash == std::string::npos) {
        slash = currentDir_.size();
      }
      const std::string folder = currentDir_.substr(0, slash);
      current = AddFolderItem(list, QString::fromStdString(currentDir_.substr(at, slash - at)),
                              folder, player::kOpenFolder, ++level);
      at = slash + 1;
    }
    for (const std::string& name : listing_.folders) {
      AddFolderItem(list, QString::fromStdString(name), player::JoinPath(currentDir_, name),
                    player::kClosedFolder, level + 1);
    }
  }
  if (current != nullptr) {
    list->setCurrentItem(current);
    list->scrollToItem(current, QAbstractItemView::PositionAtTop);
  }
}

void OpenDialog::OpenDirectoryItem() {
  const QListWidgetItem* item = Get<QListWidget>(ID_OPEN_DIRECTORY_LIST)->currentItem();
  if (item == nullptr) {
    return;
  }
  // Copied out of the item, because ChangeDirectory() rebuilds the list and deletes its items.
  std::string folder = FolderPathOf(item);
  // Relies on the kinds of places being numbered from kRemovablePlace up. A place resumes at its
  // last readable folder of this session, while the place's own folder row below it leads to its
  // top.
  if (FolderKindOf(item) >= player::kRemovablePlace) {
    auto it = placeFolders_.find(folder);
    if (it != placeFolders_.end()) {
      folder = it->second;
    }
  }
  ChangeDirectory(folder);
}

void OpenDialog::SelectHistoryEntry(int index) {
  if (index < 0 || static_cast<size_t>(index) >= history_.size()) {
    return;
  }
  ChangeDirectory(history_[static_cast<size_t>(index)]);
}

void OpenDialog::ChangeDirectory(const std::string& to) {
  const std::string folder = player::WithoutTrailingSlash(to);
  // Changed before the folder is probed, so an unreadable folder still becomes the current one,
  // with an empty file list. Visiting a folder does not enter it in the history; queueing from it
  // does.
  currentDir_ = folder;
  Get<QComboBox>(ID_OPEN_HISTORY)->setEditText(QString::fromStdString(folder));
  const bool readable = ProbeFolder(folder);
  const int holder = player::PlaceOf(places_, folder);
  if (readable && holder >= 0) {
    placeFolders_[places_[static_cast<size_t>(holder)].path] = folder;
  }
  RefreshListing(true, readable);
}

void OpenDialog::UpdateHistory() {
  player::UpdateDirectoryHistory(history_, currentDir_);
  FillHistoryCombo();
}

// The rows follow history_ exactly, since SelectHistoryEntry() uses the combo's index to address
// it.
void OpenDialog::FillHistoryCombo() {
  auto* combo = Get<QComboBox>(ID_OPEN_HISTORY);
  const QSignalBlocker blocker(combo);
  combo->clear();
  for (const std::string& folder : history_) {
    combo->addItem(QString::fromStdString(folder));
  }
  // Comes last because the first item added to an empty combo becomes current and puts its own
  // text in the field. The current folder need not be in the history.
  combo->setEditText(QString::fromStdString(currentDir_));
}

}  // namespace taktor::window
