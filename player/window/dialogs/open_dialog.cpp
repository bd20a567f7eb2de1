/*
 * Lets the user fill a play-queue list from files and hands it to the player on OK. The list
 * widgets themselves hold the data: the file list has names inside currentDir_, the play-queue
 * list has paths, and the player's queue changes only when accept() replaces it. The constructor
 * builds and fills the controls, connects them through Connect() and then reads the first folder.
 * Handlers move rows between the lists, with updating_ raised so that the selection handlers
 * ignore changes made by code. While saveMode_ is set the same controls describe a queue file, and
 * accept() and reject() act on that instead.
 */
#include "player/window/dialogs/open_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStringDecoder>
#include <filesystem>

#include "player/core/browser/directory_history.h"
#include "player/core/browser/folder_paths.h"
#include "player/core/player_state.h"
#include "player/core/preview/song_preview.h"
#include "player/core/queue/play_queue.h"
#include "player/core/queue/queue_file.h"
#include "player/core/queue/song_extension.h"
#include "player/core/settings/player_settings.h"
#include "player/core/text/cp932_to_utf8.h"
#include "player/window/controls/window_look.h"
#include "player/window/dialogs/dialog_builder.h"
#include "player/window/dialogs/directory_list.h"
#include "player/window/dialogs/memo_box.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/panels/panels.h"
#include "player/window/templates/dialog_templates.h"
#include "player/window/templates/open_dialog_ids.h"

namespace taktor::window {
namespace {

using player::FolderOf;
using player::JoinPath;
using player::NameOf;
using player::SongBesideQueueFile;

constexpr char kCaption[] = "Open - Sequence Play";
constexpr char kSaveCaption[] = "Open - Sequence Play - Save";
constexpr int kQueueTitleMax = 64;

// The controls save mode hides.
constexpr uint16_t kNormalModeControls[] = {
    ID_OPEN_QUEUE,      ID_OPEN_QUEUE_ALL, ID_OPEN_DEQUEUE,   ID_OPEN_DEQUEUE_ALL,
    ID_OPEN_SAVE_QUEUE, ID_OPEN_EXCEPTION, ID_OPEN_AUTO_PLAY, ID_OPEN_APPEND};
// The directory side the memo box stands in for.
constexpr uint16_t kDirectoryControls[] = {ID_OPEN_DIRECTORIES_LABEL, ID_OPEN_HISTORY,
                                           ID_OPEN_DIRECTORY_LIST, ID_OPEN_TYPES_LABEL,
                                           ID_OPEN_TYPES};

// Shows the control under a held mouse button inverted, as long as the pointer stays on it.
class PressMark : public QWidget {
 public:
  // Mouse events pass through the mark, so the dialog below keeps receiving the moves and the
  // release that decide whether the press counts.
  explicit PressMark(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  // XOR with white turns each colour channel c into 255 - c, so a grey of 192 shows as 63 and the
  // control stays readable under the mark.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(rect(), Qt::white);
  }
};

// Cuts white space from the end only; leading spaces belong to the title and stay.
QString Trimmed(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) {
    text.chop(1);
  }
  return text;
}

// A queue file's title as its writer stored it: UTF-8 from this player, else code page 932.
QString QueueTitleText(const std::string& title) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The decoder returns a lazy result that is converted when it is assigned to the QString.
  // hasError() therefore has meaning only after this line, and `auto` here would postpone the
  // decoding past the check.
  QString decoded = utf8(QByteArray::fromStdString(title));
  // Plain ASCII is valid UTF-8 and returns here. A code page 932 title that starts with the bytes
  // 0x83 0x41 fails, since 0x83 cannot begin a UTF-8 character, and is converted below.
  if (!utf8.hasError()) {
    return decoded;
  }
  return QString::fromStdString(player::Cp932ToUtf8(title.data(), title.size()));
}

}  // namespace

// The order of the steps matters: the controls must exist before Get() is used, the file types
// must be read before CurrentMask() has a value, and ProbeFolder() must load listing_ before
// RefreshListing() shows it. The queue list is filled before Connect(), so no handler runs for
// those rows.
OpenDialog::OpenDialog(QWidget* owner, WindowState& state, OpenDialogEnvironment environment)
    : QDialog(owner), state_(state), env_(std::move(environment)) {
  // Settled first because both the fallback start folder and the list of places below read
  // env_.places.home.
  if (env_.places.home.empty()) {
    env_.places.home = player::DefaultOpenDirectory();
  }
  // The factory makes only the memo box itself and returns nullptr for the other items, which
  // leaves them to BuildDialog().
  controls_ =
      BuildDialog(*this, OpenDialogTemplate(), [this](const TemplateItem& item, QWidget* p) {
        return item.id == ID_OPEN_MEMO_BOX
                   ? static_cast<QWidget*>(new MemoBox(p, PanelFont(state_.panels)))
                   : nullptr;
      });
  DressInButtonFace(*this);
  pressMark_ = new PressMark(this);
  setWindowTitle(QString::fromLatin1(kCaption));
  auto* directories = Get<QListWidget>(ID_OPEN_DIRECTORY_LIST);
  delegate_ = new DirectoryItemDelegate(directories);
  directories->setItemDelegate(delegate_);
  directories->setUniformItemSizes(true);
  Get<QComboBox>(ID_OPEN_HISTORY)->lineEdit()->setReadOnly(true);

  // The memo box right-aligned in the space between the file list and the play-queue list.
  const QRect files = Control(ID_OPEN_FILE_LIST)->geometry();
  const QRect title = Control(ID_OPEN_TITLE_LINE)->geometry();
  const QRect queue = Control(ID_OPEN_QUEUE_LIST)->geometry();
  Memo()->FitInto(
      QRect(QPoint(files.right() + 8, title.bottom() + 8), QPoint(queue.right(), queue.top() - 8)));

  history_ = player::ReadDirectoryHistory();
  // The start folder is the front entry of the history; without a history it is the folder from
  // the settings, and if that is empty too, the home folder. history_ is thus never empty when
  // front() is read.
  if (history_.empty()) {
    history_.push_back(state_.settings.openDirectory[0] != '\0' ? state_.settings.openDirectory
                                                                : env_.places.home);
  }
  places_ = player::ListPlaces(env_.places);
  currentDir_ = player::WithoutTrailingSlash(history_.front());
  FillHistoryCombo();

  auto* queueList = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  for (const std::string& path : player::QueueEntries(state_.queue)) {
    queueList->addItem(QString::fromStdString(path));
  }
  Get<QCheckBox>(ID_OPEN_APPEND)->setChecked(true);
  Get<QCheckBox>(ID_OPEN_EXCEPTION)->setChecked(state_.settings.exceptionFlag != 0);
  Get<QCheckBox>(ID_OPEN_AUTO_PLAY)->setChecked(state_.settings.autoPlay != 0);
  ReadFileTypes();
  Connect();

  // May show the drive error and wait for an answer while the dialog is still being constructed.
  // If the user gives up, the dialog opens with an empty file list.
  const bool readable = ProbeFolder(currentDir_);
  if (readable) {
    placeFolders_[places_[player::PlaceOf(places_, currentDir_)].path] = currentDir_;
  }
  RefreshListing(true, readable);
  Get<QLineEdit>(ID_OPEN_FILE_NAME)->setText(CurrentMask());
  SetButtonStates();
  Control(ID_OPEN_FILE_NAME)->setFocus();
}

OpenDialog::~OpenDialog() = default;

// Returns nullptr for an id the template did not create. Get<T>() casts this result with
// static_cast and no check at run time, so T must be the real class of the control with that id.
QWidget* OpenDialog::Control(uint16_t id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

MemoBox* OpenDialog::Memo() const {
  return Get<MemoBox>(ID_OPEN_MEMO_BOX);
}

// The row text is the path itself, converted to UTF-8; no second copy of the list is kept
// elsewhere, so the order of the rows is the order of the queue.
std::vector<std::string> OpenDialog::QueueListPaths() const {
  std::vector<std::string> paths;
  const auto* list = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  for (int i = 0; i < list->count(); ++i) {
    paths.push_back(list->item(i)->text().toStdString());
  }
  return paths;
}

void OpenDialog::Connect() {
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  // clear(), takeItem() and setCurrentRow() emit this signal too. Without the updating_ test,
  // refilling the list would overwrite the file name field and preview files nobody chose.
  connect(files, &QListWidget::currentRowChanged, this, [this] {
    if (!updating_) {
      FileSelectionChanged();
    }
  });
  connect(files, &QListWidget::itemDoubleClicked, this, [this] { FileDoubleClicked(); });
  // textEdited comes from typing only, not from setText(), so the handlers that write a name or a
  // mask into the field do not start a search.
  connect(Get<QLineEdit>(ID_OPEN_FILE_NAME), &QLineEdit::textEdited, this,
          [this](const QString& text) { FileNameEdited(text); });
  auto* queue = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  connect(queue, &QListWidget::itemSelectionChanged, this, [this] {
    if (!updating_) {
      QueueSelectionChanged();
    }
  });
  connect(queue, &QListWidget::itemDoubleClicked, this, [this, queue](QListWidgetItem* item) {
    Dequeue(queue->row(item));
    SetButtonStates();
  });
  connect(Get<QCheckBox>(ID_OPEN_APPEND), &QCheckBox::clicked, this,
          [this](bool checked) { AppendClicked(checked); });
  connect(Get<QCheckBox>(ID_OPEN_EXCEPTION), &QCheckBox::clicked, this,
          [this](bool checked) { ExceptionClicked(checked); });
  connect(Get<QCheckBox>(ID_OPEN_AUTO_PLAY), &QCheckBox::clicked, this,
          [this](bool checked) { state_.settings.autoPlay = checked ? 1 : 0; });
  // activated is emitted for the user's choice only. SelectType() calls made on entering or
  // leaving save mode therefore leave the stored maskIndex alone.
  connect(Get<QComboBox>(ID_OPEN_TYPES), &QComboBox::activated, this, [this](int index) {
    if (!saveMode_) {
      state_.settings.maskIndex = static_cast<int16_t>(index);
    }
    SelectType(index);
  });
  connect(Get<QListWidget>(ID_OPEN_DIRECTORY_LIST), &QListWidget::itemDoubleClicked, this,
          [this] { OpenDirectoryItem(); });
  connect(Get<QComboBox>(ID_OPEN_HISTORY), &QComboBox::activated, this,
          [this](int index) { SelectHistoryEntry(index); });
  const std::pair<uint16_t, void (OpenDialog::*)()> buttons[] = {
      {ID_OPEN_OK, &OpenDialog::accept},
      {ID_OPEN_CANCEL, &OpenDialog::reject},
      {ID_OPEN_QUEUE, &OpenDialog::QueueSelected},
      {ID_OPEN_QUEUE_ALL, &OpenDialog::QueueAll},
      {ID_OPEN_DEQUEUE, &OpenDialog::DequeueSelected},
      {ID_OPEN_DEQUEUE_ALL, &OpenDialog::DequeueAll},
      {ID_OPEN_SAVE_QUEUE, &OpenDialog::EnterSaveMode},
  };
  for (const auto& [id, handler] : buttons) {
    connect(Get<QPushButton>(id), &QPushButton::clicked, this, handler);
  }
}

// types_ and the two combos are filled in the same order, so one index selects a type in each of
// them. CurrentMask() depends on this.
void OpenDialog::ReadFileTypes() {
  types_ = player::ParseFileTypes(player::kFileTypesText);
  auto* descriptions = Get<QComboBox>(ID_OPEN_TYPES);
  auto* masks = Get<QComboBox>(ID_OPEN_MASKS);
  for (const player::FileType& type : types_) {
    descriptions->addItem(QString::fromStdString(type.description));
    masks->addItem(QString::fromStdString(type.mask));
  }
  // The stored index may not fit the present list: with 4 types, -1 and 4 both become 0, while 3
  // is kept.
  if (state_.settings.maskIndex < 0 ||
      static_cast<size_t>(state_.settings.maskIndex) >= types_.size()) {
    state_.settings.maskIndex = 0;
  }
  descriptions->setCurrentIndex(state_.settings.maskIndex);
  masks->setCurrentIndex(state_.settings.maskIndex);
}

QString OpenDialog::CurrentMask() const {
  return Get<QComboBox>(ID_OPEN_MASKS)->currentText();
}

// Writes the mask into the file name field and filters the file list again. The directory list is
// left as it is, and a folder that could not be read stays empty without a new question, because
// readable_ is passed on.
void OpenDialog::SelectType(int index) {
  Get<QComboBox>(ID_OPEN_TYPES)->setCurrentIndex(index);
  Get<QComboBox>(ID_OPEN_MASKS)->setCurrentIndex(index);
  Get<QLineEdit>(ID_OPEN_FILE_NAME)->setText(CurrentMask());
  RefreshListing(false, readable_);
}

void OpenDialog::SetButtonStates() {
  // Save mode hides these buttons. RefreshListing() ends here in that mode too, and setting
  // enabled or greyed would interfere with the hidden state.
  if (saveMode_) {
    return;
  }
  const bool files = Get<QListWidget>(ID_OPEN_FILE_LIST)->count() > 0;
  const bool queued = Get<QListWidget>(ID_OPEN_QUEUE_LIST)->count() > 0;
  for (uint16_t id : {ID_OPEN_QUEUE, ID_OPEN_QUEUE_ALL}) {
    SetControlState(Control(id), files ? ControlState::kEnabled : ControlState::kGreyed);
  }
  for (uint16_t id : {ID_OPEN_DEQUEUE, ID_OPEN_DEQUEUE_ALL, ID_OPEN_SAVE_QUEUE}) {
    SetControlState(Control(id), queued ? ControlState::kEnabled : ControlState::kGreyed);
  }
}

// Shows a file's title and memo. With titleAlways false, a title the user has typed is kept;
// setText() also resets the modified flag, so a title put in here gives way to the next preview. A
// queue file has a title but no memo, and a file of another kind empties both.
void OpenDialog::Preview(const std::string& path, bool titleAlways) {
  const player::SongPreview preview = player::PreviewFile(path);
  QString title;
  if (preview.kind == player::PreviewKind::kSong) {
    title = Trimmed(
        QString::fromStdString(player::Cp932ToUtf8(preview.title.data(), preview.title.size())));
    Memo()->SetMemo(preview.memo, preview.memoLineSize);
  } else {
    if (preview.kind == player::PreviewKind::kQueue) {
      title = QueueTitleText(preview.title);
    }
    Memo()->Clear();
  }
  auto* line = Get<QLineEdit>(ID_OPEN_TITLE_LINE);
  if (titleAlways || !line->isModified()) {
    line->setText(title);
  }
}

void OpenDialog::ClearPreview() {
  Get<QLineEdit>(ID_OPEN_TITLE_LINE)->clear();
  Memo()->Clear();
}

void OpenDialog::FileSelectionChanged() {
  const QListWidgetItem* item = Get<QListWidget>(ID_OPEN_FILE_LIST)->currentItem();
  if (item == nullptr) {
    return;
  }
  Get<QLineEdit>(ID_OPEN_FILE_NAME)->setText(item->text());
  Preview(JoinPath(currentDir_, item->text().toStdString()), false);
}

void OpenDialog::FileDoubleClicked() {
  if (saveMode_) {
    // In save mode a double click asks for this file's title: dropping the modified mark lets
    // Preview() replace even a typed one.
    Get<QLineEdit>(ID_OPEN_TITLE_LINE)->setModified(false);
    FileSelectionChanged();
    return;
  }
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  if (files->currentRow() >= 0 && QueueFile(files->currentRow())) {
    UpdateHistory();
  }
  SetButtonStates();
}

// Searches the file list while the user types. The part before the first dot is compared with the
// start of each name, ignoring case, so "abc.r" looks for "abc". If the found name is also the
// full name typed, it is selected and previewed; otherwise the list only scrolls to it with
// nothing selected.
void OpenDialog::FileNameEdited(const QString& typed) {
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  auto* line = Get<QLineEdit>(ID_OPEN_TITLE_LINE);
  const QString stem = typed.left(
      typed.indexOf(QLatin1Char('.')) < 0 ? typed.size() : typed.indexOf(QLatin1Char('.')));
  QListWidgetItem* found = nullptr;
  for (int i = 0; i < files->count() && found == nullptr; ++i) {
    if (files->item(i)->text().startsWith(stem, Qt::CaseInsensitive)) {
      found = files->item(i);
    }
  }
  // Read before the line is touched: a title the user typed must survive the search, a previewed
  // one need not.
  const bool keepTitle = line->isModified();
  if (found == nullptr) {
    if (!keepTitle) {
      line->clear();
    }
    return;
  }
  QStringList candidates;
  // Without a dot, the name is completed with each extension of the mask: if the mask yields .rcp,
  // typing "abc" accepts "abc.rcp" as a full match.
  if (typed.contains(QLatin1Char('.'))) {
    candidates << typed;
  } else {
    for (const std::string& extension : player::MaskExtensions(CurrentMask().toStdString())) {
      candidates << typed + QString::fromStdString(extension);
    }
  }
  updating_ = true;
  if (candidates.contains(found->text(), Qt::CaseInsensitive)) {
    files->setCurrentItem(found);
    updating_ = false;
    Preview(JoinPath(currentDir_, found->text().toStdString()), false);
    return;
  }
  files->setCurrentRow(-1);
  files->clearSelection();
  files->scrollToItem(found, QAbstractItemView::PositionAtTop);
  updating_ = false;
  Memo()->Clear();
  if (!keepTitle) {
    line->clear();
  }
}

void OpenDialog::QueueSelectionChanged() {
  const QListWidgetItem* item = Get<QListWidget>(ID_OPEN_QUEUE_LIST)->currentItem();
  // The current row can remain current after it is deselected, so both conditions are checked.
  if (item == nullptr || !item->isSelected()) {
    return;
  }
  Preview(item->text().toStdString(), true);
  // A selected row is an insertion point, so append mode goes off. setChecked() does not emit
  // clicked, so AppendClicked() is not called back.
  Get<QCheckBox>(ID_OPEN_APPEND)->setChecked(false);
}

void OpenDialog::AppendClicked(bool checked) {
  if (!checked) {
    return;
  }
  auto* queue = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  updating_ = true;
  queue->clearSelection();
  queue->setCurrentRow(-1);
  updating_ = false;
}

// Adds the paths at the end, or in front of the selected row when append mode is off. With row 2
// selected and two paths, they land in rows 2 and 3, `at` ends as 4, and row 4 is the entry that
// was selected before. Keeping it current makes the next insertion follow this one in order.
void OpenDialog::AddToQueueList(const std::vector<std::string>& paths) {
  auto* queue = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  const QListWidgetItem* selected = queue->currentItem();
  const bool append =
      Get<QCheckBox>(ID_OPEN_APPEND)->isChecked() || selected == nullptr || !selected->isSelected();
  int at = append ? queue->count() : queue->currentRow();
  updating_ = true;
  for (const std::string& path : paths) {
    queue->insertItem(at++, QString::fromStdString(path));
  }
  if (!append) {
    queue->setCurrentRow(at);
  }
  updating_ = false;
}

// Adds one file-list row to the play queue: a song by its path, a queue file by the songs in it.
// The result tells FileDoubleClicked() and QueueSelected() whether to record the folder in the
// history. With exceptionFlag set, the queued songs leave the file list, so row numbers held by
// the caller may no longer fit afterwards.
bool OpenDialog::QueueFile(int row) {
  // A copy of the text, because RemoveFromFileList() below may delete the item it comes from.
  const std::string name = Get<QListWidget>(ID_OPEN_FILE_LIST)->item(row)->text().toStdString();
  const std::string path = JoinPath(currentDir_, name);
  if (player::IsSongFileName(name)) {
    AddToQueueList({path});
    if (state_.settings.exceptionFlag != 0) {
      RemoveFromFileList(name);
    }
    ClearPreview();
    return true;
  }
  if (!player::HasExtension(name, player::kQueueExtension)) {
    return false;
  }
  if (!player::QueueFileHasText(path)) {
    return false;
  }
  std::vector<std::string> songs;
  if (!player::ReadQueueFileSongs(path, &songs)) {
    return true;
  }
  for (std::string& song : songs) {
    song = SongBesideQueueFile(currentDir_, song);
  }
  AddToQueueList(songs);
  for (const std::string& song : songs) {
    ClearPreview();
    // Only songs in the folder on display can have a row in the file list; a queue file may also
    // name songs elsewhere.
    if (state_.settings.exceptionFlag != 0 && FolderOf(song) == currentDir_) {
      RemoveFromFileList(NameOf(song));
    }
  }
  return true;
}

void OpenDialog::RemoveFromFileList(const std::string& name) {
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  const QList<QListWidgetItem*> found =
      files->findItems(QString::fromStdString(name), Qt::MatchExactly);
  updating_ = true;
  for (QListWidgetItem* item : found) {
    // takeItem() hands ownership to the caller, so the item must be deleted here. The row is
    // looked up anew for each item because earlier removals shift the rows.
    delete files->takeItem(files->row(item));
  }
  updating_ = false;
}

// Removes one entry from the play queue; a row out of range is ignored. With exceptionFlag set,
// the song returns to the file list if it lies in the current folder, fits the current mask and is
// not listed already. It is added by addItem() rather than by reading the folder again.
void OpenDialog::Dequeue(int row) {
  auto* queue = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  if (row < 0 || row >= queue->count()) {
    return;
  }
  updating_ = true;
  const std::unique_ptr<QListWidgetItem> item(queue->takeItem(row));
  updating_ = false;
  const std::string path = item->text().toStdString();
  const std::string name = NameOf(path);
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  if (state_.settings.exceptionFlag != 0 && FolderOf(path) == currentDir_ &&
      player::MatchesMask(name, CurrentMask().toStdString()) &&
      files->findItems(QString::fromStdString(name), Qt::MatchExactly).isEmpty()) {
    updating_ = true;
    files->addItem(QString::fromStdString(name));
    updating_ = false;
  }
  ClearPreview();
}

void OpenDialog::QueueSelected() {
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  const QListWidgetItem* item = files->currentItem();
  if (item != nullptr && item->isSelected() && QueueFile(files->currentRow())) {
    UpdateHistory();
  }
  SetButtonStates();
}

// The names are collected first, since QueueFile() may remove rows during the loop. Each name is
// then looked up again: a queue file handled earlier may already have taken its songs out of the
// list, and those are skipped.
void OpenDialog::QueueAll() {
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  QStringList names;
  for (int i = 0; i < files->count(); ++i) {
    names << files->item(i)->text();
  }
  for (const QString& name : names) {
    const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) {
      QueueFile(files->row(found.front()));
    }
  }
  UpdateHistory();
  SetButtonStates();
}

void OpenDialog::DequeueSelected() {
  auto* queue = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  const QListWidgetItem* item = queue->currentItem();
  if (item != nullptr && item->isSelected()) {
    Dequeue(queue->currentRow());
  }
  SetButtonStates();
}

void OpenDialog::DequeueAll() {
  auto* queue = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  // Dequeue(0) always takes a row out while the list has one, so the loop ends.
  while (queue->count() > 0) {
    Dequeue(0);
  }
  SetButtonStates();
}

void OpenDialog::ExceptionClicked(bool checked) {
  state_.settings.exceptionFlag = checked ? 1 : 0;
  RefreshListing(false, readable_);
}

// Turns the dialog into a form for saving the play-queue list; an empty list is not saved.
// saveMode_ is set before SelectType(), whose refresh would otherwise set the state of the queue
// buttons hidden here.
void OpenDialog::EnterSaveMode() {
  if (Get<QListWidget>(ID_OPEN_QUEUE_LIST)->count() == 0) {
    return;
  }
  saveMode_ = true;
  setWindowTitle(QString::fromLatin1(kSaveCaption));
  // The memo box covers the directory side, which is needed to choose the target folder.
  if (memoShown_) {
    ToggleMemo();
  }
  Get<QPushButton>(ID_OPEN_OK)->setDefault(true);
  for (uint16_t id : kNormalModeControls) {
    SetControlState(Control(id), ControlState::kHidden);
  }
  for (size_t i = 0; i < types_.size(); ++i) {
    // The type is found by testing a sample name against the masks, so it does not depend on the
    // order of the types. SelectType() leaves the mask in the file name field, and
    // WriteQueueFile() refuses it until a real name is entered.
    if (player::MatchesMask("a.rcq", types_[i].mask)) {
      SelectType(static_cast<int>(i));
    }
  }
  SetControlState(Control(ID_OPEN_TYPES), ControlState::kGreyed);
  SetControlState(Control(ID_OPEN_QUEUE_LIST), ControlState::kGreyed);
  auto* title = Get<QLineEdit>(ID_OPEN_TITLE_LINE);
  SetControlState(title, ControlState::kEnabled);
  title->setMaxLength(kQueueTitleMax);
  title->clear();
  // Unmodified, the line takes its title from files the user selects; once something is typed, the
  // previews leave it alone.
  title->setModified(false);
}

// Undoes EnterSaveMode(). saveMode_ is cleared first so that SetButtonStates() works again, and
// that call comes last because the loop enables the buttons regardless of whether the lists have
// rows. The memo box stays hidden.
void OpenDialog::LeaveSaveMode() {
  saveMode_ = false;
  setWindowTitle(QString::fromLatin1(kCaption));
  for (uint16_t id : kNormalModeControls) {
    SetControlState(Control(id), ControlState::kEnabled);
  }
  for (size_t i = 0; i < types_.size(); ++i) {
    if (player::MatchesMask("a.rcp", types_[i].mask)) {
      SelectType(static_cast<int>(i));
      break;
    }
  }
  SetControlState(Control(ID_OPEN_TYPES), ControlState::kEnabled);
  SetControlState(Control(ID_OPEN_QUEUE_LIST), ControlState::kEnabled);
  auto* title = Get<QLineEdit>(ID_OPEN_TITLE_LINE);
  // 32767 is QLineEdit's default limit; previewed titles are no longer cut to kQueueTitleMax.
  title->setMaxLength(32767);
  title->clear();
  // Greyed, the line lets clicks through to the dialog again, which is how the memo box is
  // toggled.
  SetControlState(title, ControlState::kGreyed);
  SetButtonStates();
}

void OpenDialog::WriteQueueFile() {
  const std::string name = Get<QLineEdit>(ID_OPEN_FILE_NAME)->text().toStdString();
  // A name that is still a mask, or none, names no file.
  if (name.empty() || name.find_first_of("*?/") != std::string::npos) {
    QApplication::beep();
    return;
  }
  std::string path = JoinPath(currentDir_, name);
  // A name with an extension is kept as typed; "list" becomes "list" plus kQueueExtension.
  if (player::PathExtension(name).empty()) {
    path += player::kQueueExtension;
  }
  const std::string caption = windowTitle().toStdString();
  player::QueueFileWriteUi ui;
  ui.confirmOverwrite = [&](const std::string& question) {
    return ShowMessageBox(this, question.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION) ==
           IDOK;
  };
  ui.reportError = [&](const std::string& message) {
    ShowMessageBox(this, message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
  };
  const std::string title = Get<QLineEdit>(ID_OPEN_TITLE_LINE)->text().toStdString();
  // Any other result, such as a refused overwrite, leaves save mode on with the name and title in
  // place for another try.
  if (player::QueueFileWrite(path, title, QueueListPaths(), ui) ==
      player::QueueFileWriteResult::kWritten) {
    LeaveSaveMode();
  }
}

// OK writes the queue file in save mode, and otherwise replaces the player's queue. The folder
// history is stored before the replacement, so it is kept even if that fails. With an empty list
// the dialog closes whatever QueueReplace() returns; with entries, a failure keeps it open with
// the list unchanged.
void OpenDialog::accept() {
  if (saveMode_) {
    WriteQueueFile();
    return;
  }
  player::SaveDirectoryHistory(history_, state_.settings);
  const std::vector<std::string> paths = QueueListPaths();
  const player::QueueResult result = player::QueueReplace(state_.queue, paths);
  if (!paths.empty() && result != player::QueueResult::kAdded) {
    if (const char* message = player::QueueResultMessage(result)) {
      ShowMessageBox(this, message, "Taktor", MB_OK);
    }
    return;
  }
  done(1);
}

// QDialog also sends the Escape key here, so in save mode Escape goes back to the normal dialog
// instead of closing it.
void OpenDialog::reject() {
  if (saveMode_) {
    LeaveSaveMode();
    return;
  }
  done(2);
}

void OpenDialog::ToggleMemo() {
  memoShown_ = !memoShown_;
  // The memo box is shown greyed rather than enabled, so that a click on it reaches the dialog's
  // mouse handlers and can hide it again.
  SetControlState(Memo(), memoShown_ ? ControlState::kGreyed : ControlState::kHidden);
  for (uint16_t id : kDirectoryControls) {
    SetControlState(Control(id), memoShown_ ? ControlState::kHidden : ControlState::kEnabled);
  }
  update(Memo()->Area().adjusted(-1, -1, 1, 1));
}

intptr_t OpenDialog::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case CMD_OPEN_TOGGLE_MEMO:
      ToggleMemo();
      return 0;
    case CMD_OPEN_REFRESH:
      // lParam carries two flags: the low word asks for a rebuilt directory list, the high word
      // for a filled file list. 0x00010001 asks for both, 0x00010000 only fills the file list.
      RefreshListing((lParam & 0xFFFF) == 1, ((lParam >> 16) & 0xFFFF) == 1);
      return 0;
    default:
      return 0;
  }
}

void OpenDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The list has its final size now: the current folder goes to its top.
  auto* list = Get<QListWidget>(ID_OPEN_DIRECTORY_LIST);
  if (list->currentItem() != nullptr) {
    list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtTop);
  }
}

bool OpenDialog::event(QEvent* event) {
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  // New colours: the pictures' backgrounds follow them.
  if (event->type() == QEvent::PaletteChange && delegate_ != nullptr) {
    delegate_->RemakePictures();
  }
  return QDialog::event(event);
}

// The greyed title line, and the greyed memo box while it shows, take no clicks themselves: a
// click on either reaches the dialog and toggles the memo box when it is released there too.
void OpenDialog::mousePressEvent(QMouseEvent* event) {
  // Cleared for any button, so pressing another button while the left one is held cancels the
  // pending toggle.
  pressedOn_ = nullptr;
  QWidget* title = Control(ID_OPEN_TITLE_LINE);
  if (event->button() == Qt::LeftButton) {
    if (!saveMode_ && title->geometry().contains(event->pos())) {
      pressedOn_ = title;
    } else if (memoShown_ && Memo()->geometry().contains(event->pos())) {
      pressedOn_ = Memo();
    }
  }
  ShowPressMark(event->pos());
  QDialog::mousePressEvent(event);
}

void OpenDialog::mouseMoveEvent(QMouseEvent* event) {
  ShowPressMark(event->pos());
  QDialog::mouseMoveEvent(event);
}

// Called for the press and for each move: the mark disappears when the pointer leaves the pressed
// control and returns when it comes back. raise() is needed because the mark is a sibling that
// must lie above the control.
void OpenDialog::ShowPressMark(const QPoint& at) {
  if (pressedOn_ != nullptr && pressedOn_->geometry().contains(at)) {
    pressMark_->setGeometry(pressedOn_->geometry());
    pressMark_->raise();
    pressMark_->show();
  } else {
    pressMark_->hide();
  }
}

void OpenDialog::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the pressed control cancels the click, as with a push button.
  if (event->button() == Qt::LeftButton && pressedOn_ != nullptr &&
      pressedOn_->geometry().contains(event->pos())) {
    ToggleMemo();
  }
  pressedOn_ = nullptr;
  pressMark_->hide();
  QDialog::mouseReleaseEvent(event);
}

int RunOpenDialog(QWidget* owner, WindowState& state) {
  OpenDialog dialog(owner, state);
  if (owner != nullptr) {
    const QRect frame = owner->frameGeometry();
    // Centres the dialog on its owner: with the frame's centre at (500, 400) and a dialog of 600
    // by 400, its corner goes to (200, 200).
    dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
  }
  // Whatever exec() returns other than 1 counts as Cancel.
  return dialog.exec() == 1 ? 1 : 2;
}

}  // namespace taktor::window
