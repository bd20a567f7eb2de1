// The "Open - Sequence Play" dialog: the player's file selector and queue editor. The user walks
// the places and folders, previews a song's title and memo, builds the play-queue list from song
// and queue files, can save it as a queue file, and with OK replaces the player's queue with it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "player/core/browser/file_types.h"
#include "player/core/browser/folder_listing.h"
#include "player/core/browser/places.h"
#include "player/window/commands/command_dispatch.h"
#include "player/window/state/window_state.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace taktor::window {

class DirectoryItemDelegate;
class MemoBox;

// Where the dialog finds the places and how it reads folders; tests stand their own in.
struct OpenDialogEnvironment {
  player::PlaceSources places;  // the home folder from $HOME when empty
  player::FolderReader reader = player::ReadFolder;
  platform::Clock* clock = nullptr;  // the current clock when null
  uint32_t answerLimitMs = player::kFolderAnswerLimitMs;
};

class OpenDialog : public QDialog, public CommandTarget {
  Q_OBJECT
 public:
  // `state` outlives the dialog.
  OpenDialog(QWidget* owner, WindowState& state, OpenDialogEnvironment environment = {});
  ~OpenDialog() override;

  intptr_t HandleCommand(uint16_t code, intptr_t lParam) override;

  QWidget* Control(uint16_t id) const;
  const std::string& CurrentDirectory() const { return currentDir_; }
  bool SaveMode() const { return saveMode_; }
  bool MemoShown() const { return memoShown_; }
  // The inverted look of the title line or memo box under a held mouse button.
  bool PressMarkShown() const { return pressMark_ != nullptr && pressMark_->isVisible(); }
  MemoBox* Memo() const;
  // The entries of the play-queue list, in order.
  std::vector<std::string> QueueListPaths() const;

 public slots:
  void accept() override;
  void reject() override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // Start and controls.
  void Connect();
  void ReadFileTypes();
  void SetButtonStates();
  QString CurrentMask() const;
  void SelectType(int index);

  // The file list, the file name field and the play-queue list.
  void FileSelectionChanged();
  void FileDoubleClicked();
  void FileNameEdited(const QString& text);
  void QueueSelectionChanged();
  void AppendClicked(bool checked);
  bool QueueFile(int row);
  void AddToQueueList(const std::vector<std::string>& paths);
  void Dequeue(int row);
  void QueueSelected();
  void QueueAll();
  void DequeueSelected();
  void DequeueAll();
  void Preview(const std::string& path, bool titleAlways);
  void ClearPreview();
  void ExceptionClicked(bool checked);
  void RemoveFromFileList(const std::string& name);

  // Save mode and the memo box.
  void EnterSaveMode();
  void LeaveSaveMode();
  void WriteQueueFile();
  void ToggleMemo();
  void ShowPressMark(const QPoint& at);

  // The directory side: places, folders, history.
  bool ProbeFolder(const std::string& folder);
  int ShowDriveError(const std::string& folder);
  void RefreshListing(bool rebuild, bool fill);
  void RebuildDirectoryList();
  void OpenDirectoryItem();
  void SelectHistoryEntry(int index);
  void ChangeDirectory(const std::string& to);
  void UpdateHistory();
  void FillHistoryCombo();

  template <typename T>
  T* Get(uint16_t id) const {
    return static_cast<T*>(Control(id));
  }

  WindowState& state_;
  OpenDialogEnvironment env_;
  std::map<uint16_t, QWidget*> controls_;
  DirectoryItemDelegate* delegate_ = nullptr;
  std::vector<player::FileType> types_;
  std::vector<player::Place> places_;
  std::map<std::string, std::string> placeFolders_;  // each place's last folder this session
  std::vector<std::string> history_;
  std::string currentDir_;
  bool readable_ = false;
  player::FolderListing listing_;
  bool listingFresh_ = false;
  bool saveMode_ = false;
  bool memoShown_ = false;
  bool updating_ = false;
  QPointer<QWidget> pressedOn_;
  QWidget* pressMark_ = nullptr;
};

// Runs the dialog modal to `owner`: 1 after OK (the queue was replaced), 2 after Cancel.
int RunOpenDialog(QWidget* owner, WindowState& state);

}  // namespace taktor::window
