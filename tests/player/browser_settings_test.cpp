// The open dialog's folder history in [File] of the settings file, and its file types.
#include <gtest/gtest.h>

#include "player/core/browser/directory_history.h"
#include "player/core/browser/file_types.h"
#include "tests/player/config_dir_fixture.h"

namespace taktor::player {
namespace {

using Strings = std::vector<std::string>;

TEST(DirectoryHistory, MovesToTheTopKeepsEightAndNoTwins) {
  struct Case {
    Strings before;
    const char* folder;
    Strings after;
  };
  const Strings eight = {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"};
  const Case cases[] = {
      {{}, "/a", {"/a"}},
      {{"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
      {{"/a", "/b", "/c"}, "/a", {"/a", "/b", "/c"}},
      {eight, "/9", {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
      {eight, "/5", {"/5", "/1", "/2", "/3", "/4", "/6", "/7", "/8"}},
      {{"/Music"}, "/music", {"/music", "/Music"}},  // folders keep their case
  };
  for (const Case& c : cases) {
    Strings history = c.before;
    UpdateDirectoryHistory(history, c.folder);
    EXPECT_EQ(history, c.after) << c.folder;
  }
}

class DirectoryHistoryFile : public testing::ConfigDirTest {};

TEST_F(DirectoryHistoryFile, SavedKeysReadBackAndKeysPastTheEndStay) {
  SetIni("File", "Directory", "/old/0");
  SetIni("File", "Directory 1", "/old/1");
  SetIni("File", "Directory 2", "/old/2");
  SetIni("File", "Directory 4", "/after/a/gap");
  EXPECT_EQ(ReadDirectoryHistory(), (Strings{"/old/0", "/old/1", "/old/2"}))
      << "reading stops at the first empty key";

  PlayerSettings settings;
  SaveDirectoryHistory({"/new/0", "/old/0"}, settings);
  EXPECT_EQ(Ini("File", "Directory"), "/new/0");
  EXPECT_EQ(Ini("File", "Directory 1"), "/old/0");
  EXPECT_EQ(Ini("File", "Directory 2"), "/old/2") << "keys past the history are left";
  EXPECT_STREQ(settings.openDirectory, "/new/0");

  Strings full;
  for (int i = 0; i < 10; ++i) {
    full.push_back("/f/" + std::to_string(i));
  }
  SaveDirectoryHistory(full, settings);
  EXPECT_EQ(ReadDirectoryHistory(), Strings(full.begin(), full.begin() + 8));
  EXPECT_EQ(Ini("File", "Directory 8"), "<missing>");
}

TEST(FileTypes, PairsMasksAndMatching) {
  const std::vector<FileType> types = ParseFileTypes(kFileTypesText);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].mask, "*.rcp;*.r36;*.g36;*.g18");
  EXPECT_EQ(types[1].description, "Sequence Files(*.rcq)");
  EXPECT_EQ(ParseFileTypes("A|*.a|B|").size(), 1u) << "a pair without its mask is dropped";
  EXPECT_EQ(ParseFileTypes("no pairs").size(), 2u) << "the built-in types";

  struct Case {
    const char* name;
    bool song;
    bool queue;
  };
  for (const Case& c :
       {Case{"a.rcp", true, false}, Case{"B.RCP", true, false}, Case{"c.r36", true, false},
        Case{"d.G36", true, false}, Case{"e.g18", true, false}, Case{"list.rcq", false, true},
        Case{"a.rcp.txt", false, false}, Case{".rcp", false, false}, Case{"rcp", false, false}}) {
    EXPECT_EQ(MatchesMask(c.name, types[0].mask), c.song) << c.name;
    EXPECT_EQ(MatchesMask(c.name, types[1].mask), c.queue) << c.name;
  }
  EXPECT_EQ(MaskExtensions(types[0].mask), (Strings{".rcp", ".r36", ".g36", ".g18"}));
  EXPECT_EQ(MaskExtensions("*"), (Strings{"*"}));
}

}  // namespace
}  // namespace taktor::player
