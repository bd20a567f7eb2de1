// Reading a folder of the directory browser on a thread of its own: FIFOs and devices are left
// out unopened, and a folder that never answers is given up at the time limit.
#include "player/core/browser/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/manual_time.h"
#include "tests/platform/temp_folder.h"

namespace taktor::player {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteText;

TEST(FolderListing, FoldersAndRegularFilesOnlyNothingOpened) {
  TempFolder folder;
  fs::create_directories(folder.File("sub/deeper"));
  fs::create_directories(folder.File(".hidden"));
  WriteText(folder.File("song.rcp"), "x");
  WriteText(folder.File(".dotfile"), "x");
  fs::create_symlink("song.rcp", folder.File("link.rcp"));
  fs::create_symlink("sub", folder.File("sublink"));
  fs::create_symlink("nowhere", folder.File("dangling.rcp"));
  // A FIFO with no writer: opening it would wait for ever.
  ASSERT_EQ(mkfifo(folder.File("pipe.rcp").c_str(), 0600), 0);
  const FolderListing listing =
      ListFolder(folder.Path(), kFolderAnswerLimitMs, platform::SystemClock());
  EXPECT_EQ(listing.status, FolderStatus::kReadable);
  EXPECT_EQ(listing.folders, (std::vector<std::string>{"sub", "sublink"}));
  EXPECT_EQ(listing.files, (std::vector<std::string>{"link.rcp", "song.rcp"}));

  EXPECT_EQ(ReadFolder(folder.File("missing")).status, FolderStatus::kMissing);
  EXPECT_EQ(ReadFolder(folder.File("song.rcp")).status, FolderStatus::kMissing);
}

// A folder whose reading never ends, like one on a network volume whose server went away:
// given up after the limit on the (manual) clock.
TEST(FolderListing, AFolderThatNeverAnswersIsGivenUpAtTheLimit) {
  platform::testing::ManualTime time(1000);
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  const FolderReader deadMount = [released](const std::string&) {
    released.wait();
    FolderListing late;
    late.status = FolderStatus::kReadable;
    late.files = {"late.rcp"};
    return late;
  };
  const FolderListing listing = ListFolder("/mnt/dead", 1500, time, deadMount);
  EXPECT_EQ(listing.status, FolderStatus::kNoAnswer);
  EXPECT_TRUE(listing.files.empty());
  EXPECT_GE(time.NowMs() - 1000, 1500u);
  EXPECT_LT(time.NowMs() - 1000, 1500u + 10u) << "not waited on past the limit";
  release->set_value();  // the reading ends by itself later; nothing waits for it
}

}  // namespace
}  // namespace taktor::player
