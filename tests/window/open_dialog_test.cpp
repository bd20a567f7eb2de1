// The "Open - Sequence Play" dialog on the offscreen platform, with songs built by code in a
// test folder and a mount table of the test's own: the listing of every stored form, the
// preview, the Exception box, append and insert order, dequeueing by double-click, save mode
// and the queue file it writes, the folder history of [File], OK and Cancel, the drive error
// with Retry (also for a folder that never answers), and the main window's ways in.
#include "player/window/dialogs/open_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <future>
#include <tuple>

#include "platform/profile.h"
#include "platform/testing/manual_time.h"
#include "player/core/player_state.h"
#include "player/core/queue/play_queue.h"
#include "player/core/queue/queue_file.h"
#include "player/window/dialogs/memo_box.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/dialogs/place_pictures.h"
#include "player/window/panels/panels.h"
#include "player/window/templates/dialog_templates.h"
#include "player/window/templates/open_dialog_ids.h"
#include "tests/window/window_fixture.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::window::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class OpenDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    LoadPanelFont(state_.panels, true);
    state_.settings = player::PlayerSettings{};
    player::QueueFree(state_.queue);
    music_ = PathOf("music");
    fs::create_directories(music_ + "/rcp/old");
    fs::create_directories(music_ + "/jazz");
    WriteFile("mounts", "/dev/sda1 / ext4 rw 0 0\ntmpfs " + dir_ + " tmpfs rw 0 0\n");
    env_.places.mountTable = PathOf("mounts");
    env_.places.sysRoot = PathOf("sys");
    env_.places.byLabel = PathOf("by-label");
    env_.places.home = music_;
    History({music_});
  }
  void TearDown() override {
    dialog_.reset();
    player::QueueFree(state_.queue);
    LoadPanelFont(state_.panels, false);
    WindowTest::TearDown();
  }

  // A song in `folder` (the music folder when empty) with a title and a first memo line.
  std::string Song(const std::string& name, const std::string& title = "",
                   const std::string& memo = "", const std::string& folder = "") const {
    test::SongBuilder song;
    song.Title(title.empty() ? name : title).MemoLine(0, memo);
    song.Track(0).Events({test::Note(60, 48, 40, 100)});
    std::string path = (folder.empty() ? music_ : folder) + "/" + name;
    WriteBytes(path, name.ends_with(".g36") ? song.BuildRcp3() : song.Build());
    return path;
  }
  void History(const Strings& folders) const {
    for (size_t i = 0; i < folders.size(); ++i) {
      const std::string key = i == 0 ? "Directory" : "Directory " + std::to_string(i);
      platform::WritePrivateProfileString("File", key.c_str(), folders[i].c_str(), "Taktor.ini");
    }
  }
  static std::string Ini(const char* section, const std::string& key) {
    char value[300];
    platform::GetPrivateProfileString(section, key.c_str(), "<missing>", value, sizeof value,
                                      "Taktor.ini");
    return value;
  }

  OpenDialog& Open() {
    dialog_ = std::make_unique<OpenDialog>(nullptr, state_, env_);
    dialog_->show();
    QApplication::processEvents();
    return *dialog_;
  }
  template <typename T>
  T* Get(uint16_t id) const {
    return static_cast<T*>(dialog_->Control(id));
  }
  static Strings Texts(const QListWidget* list) {
    Strings texts;
    for (int i = 0; i < list->count(); ++i) {
      texts.push_back(list->item(i)->text().toStdString());
    }
    return texts;
  }
  Strings Files() const { return Texts(Get<QListWidget>(ID_OPEN_FILE_LIST)); }
  Strings Queue() const { return dialog_->QueueListPaths(); }
  void Click(uint16_t id) const { QTest::mouseClick(Get<QAbstractButton>(id), Qt::LeftButton); }
  static void ClickRow(QListWidget* list, int row, bool twice = false) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
  }
  void ClickFile(const std::string& name, bool twice = false) const {
    auto* list = Get<QListWidget>(ID_OPEN_FILE_LIST);
    const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    ClickRow(list, list->row(found.front()), twice);
  }
  void QueueFile(const std::string& name) const {
    ClickFile(name);
    Click(ID_OPEN_QUEUE);
  }
  // Double-clicks the directory list's folder item for `path` (its place item with `place`).
  void OpenFolder(const std::string& path, bool place = false) const {
    auto* list = Get<QListWidget>(ID_OPEN_DIRECTORY_LIST);
    for (int i = 0; i < list->count(); ++i) {
      const bool isPlace = list->item(i)->data(Qt::UserRole + 1).toInt() >= 3;
      if (list->item(i)->data(Qt::UserRole).toString().toStdString() == path && isPlace == place) {
        ClickRow(list, i, true);
        return;
      }
    }
    ADD_FAILURE() << "no item for " << path;
  }
  // Answers every message box: Retry `retries` times, then Cancel (or OK when there is no
  // Cancel). Their texts land in messages_.
  void AnswerMessages(int retries) {
    SetMessageBoxObserver([this, retries](QMessageBox& box) mutable {
      messages_.push_back({box.text().toStdString(), box.windowTitle().toStdString(), box.icon(),
                           box.parentWidget() != nullptr});
      QAbstractButton* button =
          box.button(retries-- > 0 ? QMessageBox::Retry : QMessageBox::Cancel);
      if (button == nullptr) {
        button = box.button(QMessageBox::Ok);
      }
      QTimer::singleShot(0, button, &QAbstractButton::click);
    });
  }

  WindowState state_;
  std::string music_;
  OpenDialogEnvironment env_;
  std::unique_ptr<OpenDialog> dialog_;
};

TEST_F(OpenDialogTest, StartsInTheLastFolderWithEveryStoredFormTheQueueAndTheTree) {
  for (const char* name : {"b.rcp", "a.r36", "c.g36", "D.RCP"}) {
    Song(name);
  }
  Song("e.g18");
  WriteFile("music/list.rcq", "*Taktor:list\n");
  WriteFile("music/notes.txt", "x");
  ASSERT_EQ(mkfifo((music_ + "/pipe.rcp").c_str(), 0600), 0);
  ASSERT_EQ(player::QueueAddFiles(state_.queue, {"/x/one.rcp", "/x/two.rcp"}),
            player::QueueResult::kAdded);
  History({music_ + "//"});
  OpenDialog& dialog = Open();
  EXPECT_EQ(dialog.windowTitle(), "Open - Sequence Play");
  EXPECT_EQ(dialog.CurrentDirectory(), music_);
  EXPECT_EQ(Files(), (Strings{"D.RCP", "a.r36", "b.rcp", "c.g36", "e.g18"}))
      << "every stored form, no FIFO, no other type";
  EXPECT_EQ(Queue(), (Strings{"/x/one.rcp", "/x/two.rcp"}));
  EXPECT_EQ(Get<QLineEdit>(ID_OPEN_FILE_NAME)->text(), "*.rcp;*.r36;*.g36;*.g18");
  EXPECT_TRUE(Get<QCheckBox>(ID_OPEN_APPEND)->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(ID_OPEN_EXCEPTION)->isChecked());
  EXPECT_FALSE(Get<QLineEdit>(ID_OPEN_TITLE_LINE)->isEnabled());
  EXPECT_EQ(Get<QPushButton>(ID_OPEN_CANCEL)->text(), "&Cancel");
  EXPECT_TRUE(Get<QPushButton>(ID_OPEN_OK)->isDefault());
  EXPECT_EQ(Get<QComboBox>(ID_OPEN_HISTORY)->currentText().toStdString(), music_);

  // The places (the root, the home folder on the test folder's RAM disk, the RAM disk), with
  // the home folder's own folder and its subfolders after it.
  auto* tree = Get<QListWidget>(ID_OPEN_DIRECTORY_LIST);
  const auto treeItems = [tree] {
    Strings paths;
    std::vector<int> kinds, levels;
    for (int i = 0; i < tree->count(); ++i) {
      paths.push_back(tree->item(i)->data(Qt::UserRole).toString().toStdString());
      kinds.push_back(tree->item(i)->data(Qt::UserRole + 1).toInt());
      levels.push_back(tree->item(i)->data(Qt::UserRole + 2).toInt());
    }
    return std::tuple(paths, kinds, levels);
  };
  auto [paths, kinds, levels] = treeItems();
  EXPECT_EQ(paths, (Strings{"/", music_, music_, music_ + "/jazz", music_ + "/rcp", dir_}));
  EXPECT_EQ(kinds, (std::vector<int>{4, 7, 0, 2, 2, 7}));
  EXPECT_EQ(levels, (std::vector<int>{0, 0, 1, 2, 2, 0}));
  EXPECT_EQ(tree->currentRow(), 2) << "the current folder is selected";
  // Two folders down: the folders on the way are open ones, one level deeper each.
  OpenFolder(music_ + "/rcp");
  OpenFolder(music_ + "/rcp/old");
  std::tie(paths, kinds, levels) = treeItems();
  EXPECT_EQ(paths, (Strings{"/", music_, music_, music_ + "/rcp", music_ + "/rcp/old", dir_}));
  EXPECT_EQ(kinds, (std::vector<int>{4, 7, 0, 0, 0, 7}));
  EXPECT_EQ(levels, (std::vector<int>{0, 0, 1, 2, 3, 0}));
  EXPECT_EQ(tree->item(tree->currentRow())->text(), "old");
  EXPECT_TRUE(Files().empty());
  // The home folder's item goes back to where this place was left; the root to its own.
  OpenFolder("/", /*place=*/true);
  EXPECT_EQ(dialog.CurrentDirectory(), "/");
  OpenFolder(music_, /*place=*/true);
  EXPECT_EQ(dialog.CurrentDirectory(), music_ + "/rcp/old");
  OpenFolder(music_);

  // Queue files when their type is chosen.
  auto* types = Get<QComboBox>(ID_OPEN_TYPES);
  types->setCurrentIndex(1);
  emit types->activated(1);
  EXPECT_EQ(Files(), (Strings{"list.rcq"}));
  EXPECT_EQ(state_.settings.maskIndex, 1);
}

TEST_F(OpenDialogTest, PreviewShowsTitleAndMemoOfTheFileUnderTheCursor) {
  // 夜想曲 (Nocturne) as stored, and memo lines of 28 or, in RCP3.0, 30 characters.
  Song("night.rcp", "\x96\xe9\x91\x7a\x8b\xc8 Nocturne", "\x83\x81\x83\x82 first line");
  Song("wide.g36", "Wide", "thirty characters in one line!");
  WriteFile("music/mix.rcq", "*Taktor:My Mix\n/x/a.rcp\n");
  WriteFile("music/short.rcp", "too short");
  Open();
  struct Case {
    const char* file;
    const char* type;
    QString title;
    QString firstLine;
  };
  const Case cases[] = {
      {"night.rcp", "", QString::fromUtf8("夜想曲 Nocturne"),
       QString::fromUtf8("メモ first line") + QString(28 - 15, ' ')},
      {"wide.g36", "", "Wide", "thirty characters in one line!"},
      {"short.rcp", "", "", QString(28, ' ')},
      {"mix.rcq", "rcq", "My Mix", QString(28, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto* types = Get<QComboBox>(ID_OPEN_TYPES);
    const int type = c.type[0] == '\0' ? 0 : 1;
    types->setCurrentIndex(type);
    emit types->activated(type);
    ClickFile(c.file);
    EXPECT_EQ(Get<QLineEdit>(ID_OPEN_FILE_NAME)->text().toStdString(), c.file);
    EXPECT_EQ(Get<QLineEdit>(ID_OPEN_TITLE_LINE)->text(), c.title);
    const QStringList lines = dialog_->Memo()->Lines();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], c.firstLine);
  }
  // The memo box stands in for the directory side while it shows: a click on the greyed title
  // line toggles it.
  auto* title = Get<QLineEdit>(ID_OPEN_TITLE_LINE);
  const QPoint onTitle = title->geometry().center();
  QTest::mouseClick(dialog_.get(), Qt::LeftButton, {}, onTitle);
  EXPECT_TRUE(dialog_->MemoShown());
  EXPECT_TRUE(dialog_->Memo()->isVisible());
  EXPECT_FALSE(Get<QWidget>(ID_OPEN_DIRECTORY_LIST)->isVisible());
  EXPECT_FALSE(Get<QWidget>(ID_OPEN_HISTORY)->isVisible());
  // Held on the memo box it shows inverted; released off it, nothing changes.
  QTest::mousePress(dialog_.get(), Qt::LeftButton, {}, dialog_->Memo()->geometry().center());
  EXPECT_TRUE(dialog_->PressMarkShown());
  QTest::mouseMove(dialog_.get(), QPoint(2, dialog_->height() - 2));
  EXPECT_FALSE(dialog_->PressMarkShown());
  QTest::mouseRelease(dialog_.get(), Qt::LeftButton, {}, QPoint(2, dialog_->height() - 2));
  EXPECT_TRUE(dialog_->MemoShown());
  QTest::mouseClick(dialog_.get(), Qt::LeftButton, {}, dialog_->Memo()->geometry().center());
  EXPECT_FALSE(dialog_->MemoShown());
  EXPECT_FALSE(dialog_->PressMarkShown());
  EXPECT_TRUE(Get<QWidget>(ID_OPEN_DIRECTORY_LIST)->isVisible());
}

TEST_F(OpenDialogTest, TypingANameScrollsToItAndTheWholeNameSelectsIt) {
  for (const char* name : {"a1.rcp", "a2.rcp", "a3.rcp", "a4.rcp", "a5.rcp", "a6.rcp", "a7.rcp",
                           "a8.rcp", "a9.rcp", "song.rcp", "sonata.rcp", "t1.rcp", "t2.rcp",
                           "t3.rcp", "t4.rcp", "t5.rcp", "t6.rcp", "t7.rcp", "t8.rcp"}) {
    Song(name, std::string("Title of ") + name);
  }
  Open();
  auto* name = Get<QLineEdit>(ID_OPEN_FILE_NAME);
  auto* files = Get<QListWidget>(ID_OPEN_FILE_LIST);
  name->clear();
  QTest::keyClicks(name, "so");
  EXPECT_EQ(files->currentRow(), -1) << "a prefix selects nothing";
  EXPECT_EQ(files->indexAt(QPoint(2, 2)).row(), 9) << "sonata.rcp scrolled to the top";
  EXPECT_EQ(Get<QLineEdit>(ID_OPEN_TITLE_LINE)->text(), "");
  QTest::keyClicks(name, "ng");
  ASSERT_NE(files->currentItem(), nullptr);
  EXPECT_EQ(files->currentItem()->text(), "song.rcp");
  EXPECT_EQ(Get<QLineEdit>(ID_OPEN_TITLE_LINE)->text(), "Title of song.rcp");
  EXPECT_EQ(name->text(), "song") << "what was typed stays";
  QTest::keyClicks(name, "x");
  EXPECT_EQ(Get<QLineEdit>(ID_OPEN_TITLE_LINE)->text(), "") << "nothing starts with songx";
}

TEST_F(OpenDialogTest, ExceptionHidesQueuedFilesAndDequeueingPutsThemBack) {
  for (const char* name : {"a.rcp", "b.rcp", "c.rcp"}) {
    Song(name);
  }
  WriteFile("music/list.rcq", "*Taktor:\n" + music_ + "/c.rcp\n/elsewhere/x.rcp\n");
  Open();
  QueueFile("b.rcp");
  EXPECT_EQ(Queue(), (Strings{music_ + "/b.rcp"}));
  EXPECT_EQ(Files(), (Strings{"a.rcp", "c.rcp"}));
  // Dequeued by a double-click: back in its sorted place.
  ClickRow(Get<QListWidget>(ID_OPEN_QUEUE_LIST), 0, true);
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(Files(), (Strings{"a.rcp", "b.rcp", "c.rcp"}));
  EXPECT_FALSE(Get<QPushButton>(ID_OPEN_DEQUEUE)->isEnabled());

  // A queue file's songs from this folder leave the list too; the queue file stays.
  auto* types = Get<QComboBox>(ID_OPEN_TYPES);
  types->setCurrentIndex(1);
  emit types->activated(1);
  QueueFile("list.rcq");
  EXPECT_EQ(Queue(), (Strings{music_ + "/c.rcp", "/elsewhere/x.rcp"}));
  EXPECT_EQ(Files(), (Strings{"list.rcq"}));
  // With the queue files shown, a dequeued song does not come back among them.
  ClickRow(Get<QListWidget>(ID_OPEN_QUEUE_LIST), 0, true);
  EXPECT_EQ(Files(), (Strings{"list.rcq"}));
  types->setCurrentIndex(0);
  emit types->activated(0);
  EXPECT_EQ(Files(), (Strings{"a.rcp", "b.rcp", "c.rcp"}));

  // "*" queues every listed file once, in list order, and leaves the list empty (before the
  // entry the double-click selected).
  Click(ID_OPEN_QUEUE_ALL);
  EXPECT_EQ(Queue(),
            (Strings{music_ + "/a.rcp", music_ + "/b.rcp", music_ + "/c.rcp", "/elsewhere/x.rcp"}));
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(Get<QPushButton>(ID_OPEN_QUEUE)->isEnabled());
  // Without Exception, the queued files are listed again.
  Click(ID_OPEN_EXCEPTION);
  EXPECT_EQ(state_.settings.exceptionFlag, 0);
  EXPECT_EQ(Files(), (Strings{"a.rcp", "b.rcp", "c.rcp"}));
  QueueFile("a.rcp");
  EXPECT_EQ(Files().size(), 3u) << "queued without leaving the list";
  Click(ID_OPEN_DEQUEUE_ALL);
  EXPECT_TRUE(Queue().empty());
}

TEST_F(OpenDialogTest, AppendAddsAtTheEndOtherwiseBeforeTheSelectedEntry) {
  for (const char* name : {"a.rcp", "b.rcp", "c.rcp", "d.rcp", "e.rcp"}) {
    Song(name);
  }
  WriteFile("music/two.rcq", "*Taktor:\n/q/1.rcp\n*a comment\nreadme.txt\n/q/2.rcp\n");
  Open();
  Click(ID_OPEN_EXCEPTION);  // keep every file listed
  for (const char* name : {"a.rcp", "b.rcp", "c.rcp"}) {
    QueueFile(name);
  }
  const auto m = [&](const char* name) { return music_ + "/" + name; };
  EXPECT_EQ(Queue(), (Strings{m("a.rcp"), m("b.rcp"), m("c.rcp")}));

  // Selecting entry 1 unchecks Append: the next file goes before it, the selection stays on it.
  auto* queue = Get<QListWidget>(ID_OPEN_QUEUE_LIST);
  ClickRow(queue, 1);
  EXPECT_FALSE(Get<QCheckBox>(ID_OPEN_APPEND)->isChecked());
  QueueFile("d.rcp");
  EXPECT_EQ(Queue(), (Strings{m("a.rcp"), m("d.rcp"), m("b.rcp"), m("c.rcp")}));
  EXPECT_EQ(queue->currentRow(), 2);
  // A queue file's songs go in before it too, in the file's order.
  auto* types = Get<QComboBox>(ID_OPEN_TYPES);
  types->setCurrentIndex(1);
  emit types->activated(1);
  QueueFile("two.rcq");
  EXPECT_EQ(Queue(),
            (Strings{m("a.rcp"), m("d.rcp"), "/q/1.rcp", "/q/2.rcp", m("b.rcp"), m("c.rcp")}));
  EXPECT_EQ(queue->currentRow(), 4);
  EXPECT_EQ(queue->currentItem()->text().toStdString(), m("b.rcp"));

  // Checking Append again removes the selection; files go to the end.
  Click(ID_OPEN_APPEND);
  EXPECT_TRUE(Get<QCheckBox>(ID_OPEN_APPEND)->isChecked());
  EXPECT_TRUE(queue->selectedItems().isEmpty());
  types->setCurrentIndex(0);
  emit types->activated(0);
  QueueFile("e.rcp");
  EXPECT_EQ(Queue().back(), m("e.rcp"));
}

TEST_F(OpenDialogTest, SaveModeWritesAQueueFileTheQueueReadsBack) {
  for (const char* name : {"a.rcp", "b.rcp"}) {
    Song(name);
  }
  Open();
  Click(ID_OPEN_SAVE_QUEUE);
  EXPECT_FALSE(dialog_->SaveMode()) << "nothing to save";
  Click(ID_OPEN_QUEUE_ALL);
  Click(ID_OPEN_SAVE_QUEUE);
  ASSERT_TRUE(dialog_->SaveMode());
  EXPECT_EQ(dialog_->windowTitle(), "Open - Sequence Play - Save");
  for (uint16_t id : {ID_OPEN_QUEUE, ID_OPEN_DEQUEUE, ID_OPEN_SAVE_QUEUE, ID_OPEN_EXCEPTION,
                      ID_OPEN_AUTO_PLAY, ID_OPEN_APPEND}) {
    EXPECT_FALSE(Get<QWidget>(id)->isVisible()) << id;
  }
  EXPECT_FALSE(Get<QWidget>(ID_OPEN_QUEUE_LIST)->isEnabled());
  EXPECT_EQ(Get<QLineEdit>(ID_OPEN_FILE_NAME)->text(), "*.rcq");
  auto* title = Get<QLineEdit>(ID_OPEN_TITLE_LINE);
  ASSERT_TRUE(title->isEnabled());
  QTest::keyClicks(title, QString(70, 'T'));
  EXPECT_EQ(title->text().size(), 64) << "a title of 64 characters at most";
  title->clear();
  QTest::keyClicks(title, "Evening");
  auto* name = Get<QLineEdit>(ID_OPEN_FILE_NAME);
  name->clear();
  QTest::keyClicks(name, "evening");
  Click(ID_OPEN_OK);
  EXPECT_FALSE(dialog_->SaveMode()) << "written: back to normal mode";
  EXPECT_TRUE(dialog_->isVisible()) << "saving does not close the dialog";
  Strings songs;
  ASSERT_TRUE(player::ReadQueueFileSongs(music_ + "/evening.rcq", &songs));
  EXPECT_EQ(songs, Queue());
  EXPECT_EQ(player::QueueFileTitle(music_ + "/evening.rcq"), "Evening");

  // Saving over it asks first; Cancel there writes nothing and stays in save mode.
  AnswerMessages(0);
  Click(ID_OPEN_SAVE_QUEUE);
  name->clear();
  QTest::keyClicks(name, "evening.rcq");
  ClickRow(Get<QListWidget>(ID_OPEN_QUEUE_LIST), 0);  // greyed: no effect
  Click(ID_OPEN_OK);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].text.find("Already Exist. Over Write OK ?"), std::string::npos);
  EXPECT_EQ(messages_[0].caption, "Open - Sequence Play - Save");
  EXPECT_TRUE(dialog_->SaveMode());
  EXPECT_EQ(player::QueueFileTitle(music_ + "/evening.rcq"), "Evening");
  // Cancel leaves save mode without writing.
  Click(ID_OPEN_CANCEL);
  EXPECT_FALSE(dialog_->SaveMode());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(Get<QLineEdit>(ID_OPEN_FILE_NAME)->text(), "*.rcp;*.r36;*.g36;*.g18");
}

TEST_F(OpenDialogTest, OkReplacesTheQueueCancelLeavesIt) {
  for (const char* name : {"a.rcp", "b.rcp"}) {
    Song(name);
  }
  ASSERT_EQ(player::QueueAddFiles(state_.queue, {"/old/1.rcp", "/old/2.rcp"}),
            player::QueueResult::kAdded);
  state_.queue.nextIndex = 1;
  Open();
  Click(ID_OPEN_DEQUEUE_ALL);
  Click(ID_OPEN_QUEUE_ALL);
  Click(ID_OPEN_CANCEL);
  EXPECT_EQ(dialog_->result(), 2);
  EXPECT_EQ(player::QueueEntries(state_.queue), (Strings{"/old/1.rcp", "/old/2.rcp"}));
  EXPECT_EQ(state_.queue.nextIndex, 1);

  Open();
  Click(ID_OPEN_DEQUEUE_ALL);
  Click(ID_OPEN_OK);
  EXPECT_EQ(dialog_->result(), 1);
  EXPECT_EQ(player::QueueEntries(state_.queue), (Strings{"/old/1.rcp", "/old/2.rcp"}))
      << "an empty list keeps the queue";
  EXPECT_EQ(state_.queue.nextIndex, 1);

  Open();
  Click(ID_OPEN_DEQUEUE_ALL);
  Click(ID_OPEN_QUEUE_ALL);
  Click(ID_OPEN_OK);
  EXPECT_EQ(player::QueueEntries(state_.queue), (Strings{music_ + "/a.rcp", music_ + "/b.rcp"}));
  EXPECT_EQ(state_.queue.nextIndex, 0);
}

TEST_F(OpenDialogTest, TheHistoryKeepsTheEightLastFoldersSongsWereQueuedFrom) {
  Strings folders;
  for (int i = 0; i < 9; ++i) {
    folders.push_back(music_ + "/f" + std::to_string(i));
    fs::create_directories(folders.back());
    Song("s.rcp", "", "", folders.back());
  }
  Open();
  for (const std::string& folder : folders) {
    dialog_->HandleCommand(0, 0);  // no command: nothing happens
    OpenFolder(music_);
    OpenFolder(folder);
    EXPECT_EQ(dialog_->CurrentDirectory(), folder);
    ClickFile("s.rcp", /*twice=*/true);
  }
  // Queueing again from an older folder moves it to the top.
  auto* history = Get<QComboBox>(ID_OPEN_HISTORY);
  ASSERT_EQ(history->count(), 8);
  EXPECT_EQ(history->itemText(0).toStdString(), folders[8]);
  EXPECT_EQ(history->itemText(7).toStdString(), folders[1]) << "music itself fell off";
  history->setCurrentIndex(4);
  emit history->activated(4);
  EXPECT_EQ(dialog_->CurrentDirectory(), folders[4]);
  Click(ID_OPEN_EXCEPTION);
  QueueFile("s.rcp");
  Click(ID_OPEN_OK);
  const Strings expected = {folders[4], folders[8], folders[7], folders[6],
                            folders[5], folders[3], folders[2], folders[1]};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Ini("File", i == 0 ? "Directory" : "Directory " + std::to_string(i)), expected[i]);
  }
  EXPECT_STREQ(state_.settings.openDirectory, folders[4].c_str());
  EXPECT_EQ(player::QueueEntries(state_.queue).size(), 10u);

  // The next dialog starts in the newest folder.
  Open();
  EXPECT_EQ(dialog_->CurrentDirectory(), folders[4]);
}

TEST_F(OpenDialogTest, AFolderThatCannotBeReadShowsTheDriveErrorWithRetry) {
  Song("a.rcp");
  int reads = 0;
  env_.reader = [&reads](const std::string& path) {
    ++reads;
    return path.ends_with("/locked") ? player::FolderListing{player::FolderStatus::kDenied, {}, {}}
                                     : player::ReadFolder(path);
  };
  fs::create_directories(music_ + "/locked");
  Open();
  AnswerMessages(1);
  reads = 0;
  OpenFolder(music_ + "/locked");
  ASSERT_EQ(messages_.size(), 2u) << "Retry asks again";
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(messages_[0].text, "Cannot read " + music_ + "/locked.\nPlease, check it.");
  EXPECT_EQ(messages_[0].caption, "Open - Sequence Play");
  EXPECT_EQ(messages_[0].icon, QMessageBox::Warning);
  // Cancel: the folder stays named, the tree shows only the places, no files.
  EXPECT_EQ(Get<QComboBox>(ID_OPEN_HISTORY)->currentText().toStdString(), music_ + "/locked");
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(Get<QListWidget>(ID_OPEN_DIRECTORY_LIST)->count(), 3);
  EXPECT_FALSE(Get<QPushButton>(ID_OPEN_QUEUE)->isEnabled());
}

// A network volume whose server went away: its reading never ends. The drive error comes once
// the time limit has passed on the dialog's clock, and the dialog goes on.
TEST_F(OpenDialogTest, AVolumeThatNeverAnswersShowsTheDriveErrorAfterItsLimit) {
  Song("a.rcp");
  platform::testing::ManualTime time(1000);
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  env_.clock = &time;
  env_.answerLimitMs = 2000;
  env_.reader = [released](const std::string& path) {
    if (path.ends_with("/dead")) {
      released.wait();
    }
    return player::ReadFolder(path);
  };
  fs::create_directories(music_ + "/dead");
  Open();
  uint32_t shownAt = 0;
  SetMessageBoxObserver([&](QMessageBox& box) {
    shownAt = time.NowMs();
    messages_.push_back({box.text().toStdString(), "", box.icon(), true});
    QTimer::singleShot(0, box.button(QMessageBox::Cancel), &QAbstractButton::click);
  });
  const uint32_t start = time.NowMs();
  OpenFolder(music_ + "/dead");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_GE(shownAt - start, 2000u);
  EXPECT_LT(shownAt - start, 2000u + 20u) << "shown as soon as the limit passed";
  EXPECT_TRUE(Files().empty());
  // The other folders still work; the place goes back to its last readable folder.
  OpenFolder(music_, /*place=*/true);
  EXPECT_EQ(Files(), (Strings{"a.rcp"}));
  release->set_value();
}

// Eight pictures of their own in one row; the background becomes the colour asked for and no
// picture is blank or the same as another.
TEST(PlacePictures, EightDistinctPicturesOnTheColoursAsked) {
  const PictureStrip strip = MakePictureStrip(QColor(10, 20, 30), QColor(200, 100, 0));
  ASSERT_EQ(strip.pictureWidth, kPlacePictureWidth);
  ASSERT_EQ(strip.onWindow.width(), kPlacePictureCount * kPlacePictureWidth);
  EXPECT_EQ(strip.onWindow.pixelColor(0, 0), QColor(10, 20, 30));
  EXPECT_EQ(strip.onHighlight.pixelColor(0, 0), QColor(200, 100, 0));
  std::vector<QImage> pictures;
  for (int p = 0; p < kPlacePictureCount; ++p) {
    const QImage picture =
        strip.onWindow.copy(p * kPlacePictureWidth, 0, kPlacePictureWidth, kPlacePictureHeight);
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        drawn += picture.pixelColor(x, y) != QColor(10, 20, 30);
      }
    }
    EXPECT_GT(drawn, 20) << "picture " << p;
    for (const QImage& other : pictures) {
      EXPECT_NE(picture, other) << "picture " << p;
    }
    pictures.push_back(picture);
  }
}

// The dialog's controls come from its template, read by the panels' reader.
TEST(OpenDialogTemplate, IsReadByThePanelsTemplateReader) {
  const PanelTemplate* tmpl = LoadTemplate(kOpenDialogTemplate);
  ASSERT_EQ(tmpl, &OpenDialogTemplate());
  EXPECT_EQ(tmpl->cx, 276);
  EXPECT_EQ(tmpl->cy, 157);
  int lists = 0;
  for (const TemplateItem* item = FindItemByClass(*tmpl, nullptr, kClassListBox); item != nullptr;
       item = FindItemByClass(*tmpl, item, kClassListBox)) {
    ++lists;
  }
  EXPECT_EQ(lists, 5);
  EXPECT_EQ(LoadTemplate(3999), nullptr);
}

}  // namespace
}  // namespace taktor::window::testing
