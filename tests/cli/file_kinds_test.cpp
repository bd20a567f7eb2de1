// Every file the programs read (songs, queue files, settings) is opened without waiting, refused
// unless it is a regular file of a size that fits its kind, and the refusal says why without
// opening it again: a FIFO without a writer, a link to /dev/zero, a folder and a file past the
// limit, in process and through taktor-cli.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/profile.h"
#include "platform/regular_file.h"
#include "player/core/queue/queue_file.h"
#include "player/core/text/result_text.h"
#include "taktor/taktor_ex.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"
#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor {
namespace {

// A reader that still waited in the open of a FIFO would hang the test; while this lives, a
// writer opens and closes the FIFO whenever a reader waits, so that such a reader sees an empty
// file instead and the test fails on what it read.
class FifoRelease {
 public:
  explicit FifoRelease(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~FifoRelease() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct FileKind {
  const char* name;
  // Makes `path` a file of the kind, for a reader whose limit is `limit` bytes.
  std::function<void(const std::string& path, size_t limit)> make;
  platform::FileRefusal::Kind refusal;
  const char* text;  // the end of the refusal's text
};

const FileKind kKinds[] = {
    {"Fifo", [](const std::string& p, size_t) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     platform::FileRefusal::kNotRegular, "is a FIFO, not a regular file"},
    {"LinkToDevZero",
     [](const std::string& p, size_t) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
     platform::FileRefusal::kNotRegular, "is a character device, not a regular file"},
    {"Folder", [](const std::string& p, size_t) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
     platform::FileRefusal::kNotRegular, "is a folder, not a regular file"},
    {"OneBytePastTheLimit",
     [](const std::string& p, size_t limit) {
       const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
       ASSERT_GE(fd, 0);
       ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(limit + 1)), 0);  // sparse: nothing written
       ::close(fd);
     },
     platform::FileRefusal::kTooLarge, "bytes"},
    {"Missing", [](const std::string&, size_t) {}, platform::FileRefusal::kCannotOpen,
     "cannot be opened: No such file or directory"},
};

class FileKindTest : public ::testing::TestWithParam<FileKind> {
 protected:
  // A file of the kind named `name` in the test's folder, for a reader of `limit` bytes.
  std::string Make(const std::string& name, size_t limit) {
    std::string path = folder_.File(name);
    GetParam().make(path, limit);
    if (GetParam().refusal == platform::FileRefusal::kNotRegular &&
        std::string(GetParam().name) == "Fifo") {
      releases_.push_back(std::make_unique<FifoRelease>(path));
    }
    return path;
  }
  void ExpectRefused(const platform::FileRefusal& refusal, size_t limit) {
    EXPECT_EQ(refusal.kind, GetParam().refusal) << platform::RefusalText(refusal);
    const std::string text = platform::RefusalText(refusal);
    EXPECT_NE(text.find(GetParam().text), std::string::npos) << text;
    if (GetParam().refusal == platform::FileRefusal::kTooLarge) {
      EXPECT_EQ(text, "is larger than " + std::to_string(limit) + " bytes");
    }
  }

  test::TempFolder folder_;
  std::vector<std::unique_ptr<FifoRelease>> releases_;
};

TEST_P(FileKindTest, TheReaderRefusesItAtOnceAndSaysWhy) {
  const std::string path = Make("settings.ini", platform::kSettingsFileMostBytes);
  std::string text = "left as it was";
  platform::FileRefusal refusal;
  EXPECT_FALSE(
      platform::ReadRegularFile(path.c_str(), platform::kSettingsFileMostBytes, &text, &refusal));
  ExpectRefused(refusal, platform::kSettingsFileMostBytes);
}

TEST_P(FileKindTest, AQueueFileIsRefusedPast65535Bytes) {
  const std::string path = Make("list.rcq", player::kQueueFileMostBytes);
  std::vector<std::string> songs;
  platform::FileRefusal refusal;
  EXPECT_FALSE(
      player::ReadQueueFileSongs(path, &songs, player::TrailingBlanks::kSkipLine, &refusal));
  EXPECT_TRUE(songs.empty());
  ExpectRefused(refusal, 65535);
}

// A settings file that is not read takes the defaults and is not written over; a missing one is
// an empty one, and the write makes it.
TEST_P(FileKindTest, ASettingsFileThatIsRefusedGivesDefaultsAndIsNotReplaced) {
  test::ScopedEnv config("TAKTOR_CONFIG_DIR", folder_.Path().c_str());
  const std::string path = Make("Taktor.ini", platform::kSettingsFileMostBytes);
  const bool missing = GetParam().refusal == platform::FileRefusal::kCannotOpen;
  struct stat before {};
  ASSERT_EQ(::lstat(path.c_str(), &before), missing ? -1 : 0);
  char value[32] = "";
  platform::GetPrivateProfileString("Taktor", "Key", "default", value, sizeof value, "Taktor.ini");
  EXPECT_STREQ(value, "default");
  EXPECT_EQ(platform::WritePrivateProfileString("Taktor", "Key", "new", "Taktor.ini"), missing);
  struct stat after {};
  ASSERT_EQ(::lstat(path.c_str(), &after), 0);
  if (!missing) {
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return std::string(p.param.name); });

// The loader refuses the song and leaves the open's reason in errno; the refusal's text comes
// from it and from stat, without a second open. (A song has no size limit of its own: the loader
// reads as far as its tracks go.)
using SongKindTest = FileKindTest;

TEST_P(SongKindTest, ASongIsRefusedWithTheReasonOfItsOpen) {
  const std::string path = Make("song.rcp", 0);
  constexpr uint16_t kClient = 0x2323;
  ASSERT_EQ(TaktorOpen(kClient, 0), 0);
  errno = -1;
  const int16_t result = TaktorLoad(kClient, path.c_str());
  const int openError = errno;
  EXPECT_EQ(TaktorClose(kClient), 0);
  ASSERT_EQ(result, ERR_FILE_OPEN);
  const std::string text = player::LoadRefusalText(path, result, openError);
  if (GetParam().refusal == platform::FileRefusal::kCannotOpen) {
    EXPECT_EQ(openError, ENOENT);
    EXPECT_EQ(text, "cannot open the file: No such file or directory");
  } else if (std::string(GetParam().name) == "Folder") {
    EXPECT_EQ(openError, 0);
    EXPECT_EQ(text, "cannot open the file: Is a directory");
  } else {
    EXPECT_EQ(openError, 0);
    EXPECT_EQ(text, std::string("cannot open the file: it ") + GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SongKindTest,
                         ::testing::Values(kKinds[0], kKinds[1], kKinds[2], kKinds[4]),
                         [](const auto& p) { return std::string(p.param.name); });

// What the reader takes: a regular file up to its limit, whole.
TEST(RegularFileRead, AFileOfExactlyTheLimitIsReadWhole) {
  test::TempFolder folder;
  const std::string path = folder.File("list.rcq");
  std::string text(player::kQueueFileMostBytes, 'x');
  text.replace(0, 10, "*Taktor:t\n");
  test::WriteText(path, text);
  std::string read;
  platform::FileRefusal refusal;
  ASSERT_TRUE(platform::ReadRegularFile(path.c_str(), player::kQueueFileMostBytes, &read, &refusal))
      << platform::RefusalText(refusal);
  EXPECT_EQ(read, text);
  EXPECT_FALSE(refusal);
}

// taktor-cli ends with the refusal, never waits: a FIFO or a link to /dev/zero named as a song,
// as a queue file or as its settings file.
struct CliCase {
  const char* name;
  const char* file;  // made a FIFO, or a link to /dev/zero
  bool fifo;
  std::vector<std::string> args;  // "@" stands for the file
  const char* said;               // on standard error
};

class CliFileKindTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliFileKindTest, EndsWithTheReasonAndNeverWaits) {
  const CliCase& c = GetParam();
  const std::string dir = test::FreshFolder(std::string("kinds-") + c.name);
  const std::string path = dir + "/" + c.file;
  if (c.fifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else {
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
  }
  FifoRelease release(path);
  std::vector<std::string> args;
  for (const std::string& a : c.args) {
    args.push_back(a == "@" ? path : a);
  }
  test::CliChild child(args, {{"TAKTOR_CONFIG_DIR", dir}});
  const test::CliRun run = child.Wait(60000);
  EXPECT_NE(run.exitCode, 128 + SIGKILL) << "still running after a minute";
  EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
}

const CliCase kCliCases[] = {
    {"SongFifo", "song.rcp", true, {"info", "@"}, "cannot open the file: it is a FIFO"},
    {"QueueFifo", "list.rcq", true, {"info", "@"}, "the queue file is a FIFO, not a regular file"},
    {"QueueZero", "list.rcq", false, {"info", "@"}, "is a character device, not a regular file"},
    {"SettingsFifo", "Taktor.ini", true, {"devices"}, "is a FIFO, not a regular file"},
    {"SettingsZero", "Taktor.ini", false, {"devices"}, "is a character device"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliFileKindTest, ::testing::ValuesIn(kCliCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A control file of the song's name that is a FIFO or a folder is no control file: info says so
// instead of "found", and a play or an export goes on without it, with the reason.
TEST(CliControlFileKinds, AFifoOrAFolderOfTheNameIsRefusedNotFound) {
  const std::string folder = test::FreshFolder("kinds-control");
  ASSERT_EQ(::mkfifo((folder + "/la.cm6").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((folder + "/gs.gsd").c_str(), 0700), 0);
  FifoRelease release(folder + "/la.cm6");
  test::SongBuilder song;
  song.Cm6File("LA.CM6").GsdFile("GS.GSD");
  song.Track(0).Channel(0).Events({test::Note(60, 48, 40, 100)});
  const std::string path = test::WriteFileAt(folder + "/song.rcp", song.Build());
  const test::EnvList env = {{"TAKTOR_CONFIG_DIR", folder}};
  const test::CliRun info = test::RunCli({"info", path}, env);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("CM6 LA.CM6 (port A): refused: it is a FIFO, not a regular file\n"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("GSD GS.GSD (port A): refused: it is a folder, not a regular file\n"),
            std::string::npos)
      << info.out;
  const test::CliRun sent = test::RunCli({"export", path, "-o", folder + "/out.mid"}, env);
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_NE(sent.err.find("control file LA.CM6 (CM6, port A) is a FIFO, not a regular file"),
            std::string::npos)
      << sent.err;
}

// A settings folder whose path is a regular file: the write fails, and says so once.
TEST(CliSettingsFolder, AFileInTheWayOfTheSettingsFolderIsSaid) {
  const std::string folder = test::FreshFolder("kinds-settings-folder");
  const std::string inTheWay = folder + "/config";
  test::WriteText(inTheWay, "a file, not a folder");
  test::ScopedEnv config("TAKTOR_CONFIG_DIR", inTheWay.c_str());
  std::vector<std::string> lines;
  platform::SetLogSink(
      [](void* user, platform::LogLevel, const char* line) {
        static_cast<std::vector<std::string>*>(user)->emplace_back(line);
      },
      &lines);
  EXPECT_FALSE(platform::WritePrivateProfileString("Taktor", "Key", "1", "Taktor.ini"));
  EXPECT_FALSE(platform::WritePrivateProfileString("Taktor", "Other", "2", "Taktor.ini"));
  platform::SetLogSink(nullptr, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "the settings folder " + inTheWay +
                          " cannot be made (Not a directory); settings are not saved");
  EXPECT_EQ(test::ReadText(inTheWay), "a file, not a folder");
}

}  // namespace
}  // namespace taktor
