// Queue files: the title on the marker line, and writing a list that reads back the same.
#include "player/core/queue/queue_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/config_dir_fixture.h"

namespace taktor::player {
namespace {

using Paths = std::vector<std::string>;

class QueueFileTest : public testing::ConfigDirTest {
 protected:
  // A writer's UI that answers the overwrite question with `overwrite` and records what it saw.
  QueueFileWriteUi Ui(bool overwrite) {
    return QueueFileWriteUi{[this, overwrite](const std::string& question) {
                              questions_.push_back(question);
                              return overwrite;
                            },
                            [this](const std::string& message) { errors_.push_back(message); }};
  }
  Paths questions_;
  Paths errors_;
};

TEST_F(QueueFileTest, TitleIsTheRestOfTheMarkerLine) {
  struct Case {
    const char* text;
    const char* title;
  };
  const Case cases[] = {
      {"*taktor:My list\r\nx.rcp\r\n", "My list"},
      {"*TAKTOR:Loud\n", "Loud"},
      {"*Taktor:\r\n", ""},
      {"*Taktor", ""},  // seven characters of the marker are not the marker
      {"Taktor:list\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QueueFileTitle(WriteText("t.rcq", c.text)), c.title);
  }
  EXPECT_EQ(QueueFileTitle(PathOf("missing.rcq")), "");
}

TEST_F(QueueFileTest, WrittenFileReadsBackWithItsTitleAndPathsInOrder) {
  const Paths songs = {"/music/Intro.rcp", "relative/b.rcp", "c.RCP"};
  const std::string path = PathOf("saved.rcq");
  ASSERT_EQ(QueueFileWrite(path, "Evening set", songs, Ui(false)), QueueFileWriteResult::kWritten);
  EXPECT_TRUE(questions_.empty()) << "a new file needs no confirmation";
  EXPECT_EQ(ReadText(path),
            "*Taktor:Evening set\r\n/music/Intro.rcp\r\nrelative/b.rcp\r\nc.RCP\r\n");

  EXPECT_EQ(QueueFileTitle(path), "Evening set");
  Paths read;
  ASSERT_TRUE(ReadQueueFileSongs(path, &read));
  EXPECT_EQ(read, songs);
}

// A NUL byte in a line: the title keeps it through a rewrite, a path holding one is no song.
TEST_F(QueueFileTest, NulBytesSurviveInTheTitleAndNameNoSong) {
  using namespace std::string_literals;
  const std::string path =
      WriteText("nul.rcq", "*Taktor:Two\0 sets\r\na.rcp\r\nb\0c.rcp\r\nd.rcp\r\n"s);
  const std::string title = QueueFileTitle(path);
  EXPECT_EQ(title, "Two\0 sets"s);
  Paths read;
  ASSERT_TRUE(ReadQueueFileSongs(path, &read));
  EXPECT_EQ(read, (Paths{"a.rcp", "d.rcp"}));

  const std::string copy = PathOf("copy.rcq");
  ASSERT_EQ(QueueFileWrite(copy, title, read, Ui(false)), QueueFileWriteResult::kWritten);
  EXPECT_EQ(QueueFileTitle(copy), title);
  Paths again;
  ASSERT_TRUE(ReadQueueFileSongs(copy, &again));
  EXPECT_EQ(again, read);
}

TEST_F(QueueFileTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  const std::string path = WriteText("old.rcq", "*Taktor:Old\r\nold.rcp\r\n");
  EXPECT_EQ(QueueFileWrite(path, "New", {"new.rcp"}, Ui(false)), QueueFileWriteResult::kNotWritten);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "'" + path + "'\nAlready Exist. Over Write OK ?");
  EXPECT_EQ(QueueFileTitle(path), "Old");

  EXPECT_EQ(QueueFileWrite(path, "New", {"new.rcp"}, Ui(true)), QueueFileWriteResult::kWritten);
  EXPECT_EQ(QueueFileTitle(path), "New");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(QueueFileTest, AFileThatCannotBeCreatedIsReported) {
  const std::string path = PathOf("no-such-folder/list.rcq");
  EXPECT_EQ(QueueFileWrite(path, "T", {"a.rcp"}, Ui(true)), QueueFileWriteResult::kNotWritten);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "Can't Create '" + path + "'. Cancel It.");
}

// Only the CR of a CR LF ends a line: a title ending in CR (at the end of the file, or before a
// CR LF) survives a rewrite of the list.
TEST_F(QueueFileTest, ATitleEndingInCrSurvivesRewrites) {
  for (const char* text : {"*Taktor:Set\r", "*Taktor:Set\r\r\n", "*Taktor:Set\r\r\na.rcp\r\n"}) {
    SCOPED_TRACE(text);
    const std::string path = WriteText("cr.rcq", text);
    for (int rewrite = 0; rewrite < 2; ++rewrite) {
      const std::string title = QueueFileTitle(path);
      EXPECT_EQ(title, "Set\r");
      ASSERT_EQ(QueueFileWrite(path, title, {"a.rcp"}, Ui(true)), QueueFileWriteResult::kWritten);
    }
    EXPECT_EQ(ReadText(path), "*Taktor:Set\r\r\na.rcp\r\n");
  }
}

// The player skips a line with blanks after its extension; a reader that asks for it takes the
// path without them.
TEST_F(QueueFileTest, TrailingBlanksSkipTheLineUnlessTheReaderIgnoresThem) {
  const std::string path =
      WriteText("blanks.rcq", "*Taktor:B\r\na.rcp \r\nb.rcp\t\r\nc.rcp\r\n \t\r\n*d.rcp \r\n");
  Paths player;
  ASSERT_TRUE(ReadQueueFileSongs(path, &player));
  EXPECT_EQ(player, (Paths{"c.rcp"}));
  Paths trimmed;
  ASSERT_TRUE(ReadQueueFileSongs(path, &trimmed, TrailingBlanks::kIgnore));
  EXPECT_EQ(trimmed, (Paths{"a.rcp", "b.rcp", "c.rcp"}));
}

TEST_F(QueueFileTest, ReadingFailsWithoutMarkerOrFile) {
  Paths read;
  EXPECT_FALSE(ReadQueueFileSongs(WriteText("plain.rcq", "a.rcp\nb.rcp\n"), &read));
  EXPECT_FALSE(ReadQueueFileSongs(PathOf("missing.rcq"), &read));
  EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace taktor::player
