// The safe file writer: what each kind of target becomes, what a failure or a signal leaves, and
// that nothing planted beside the target redirects the write.
#include "platform/safe_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/temporary_files.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace taktor::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteText;

// Gives the bare names of all direct entries, dot files included, so a comparison with an exact
// set exposes a leftover temporary file whatever it is called.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Passes the length without the terminating null, so "new" counts as 3 bytes against sizes and
// limits.
bool Put(SafeFile& f, const std::string& text) {
  return f.Write(text.data(), text.size());
}

TEST(SafeFile, ReplacesOrCreatesOnlyOnCommit) {
  TempFolder dir;
  const std::string path = dir.File("out.mid");
  struct Case {
    const char* name;
    bool existing;
    bool commit;
    const char* after;  // nullptr: no file
  };
  const Case cases[] = {
      {"new file, committed", false, true, "new"},
      {"new file, abandoned", false, false, nullptr},
      {"old file, committed", true, true, "new"},
      {"old file, abandoned", true, false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, and the first leaves "new" behind; without this the "new file"
    // cases would start with an old file.
    fs::remove(path);
    if (c.existing) {
      WriteText(path, "old");
      // Neither 0600, as mkstemp gives, nor 0644, as the common umask 022 gives, so finding 0640
      // afterwards points to the mode having been carried over from the old file.
      fs::permissions(path, fs::perms(0640));
    }
    {
      // The inner block destroys the writer before the folder is examined; in the abandoned cases
      // that destruction is the only thing that ends the write.
      SafeFile f;
      ASSERT_TRUE(f.Open(path)) << f.Error();
      ASSERT_TRUE(Put(f, "new"));
      EXPECT_EQ(ReadText(path), c.existing ? "old" : "") << "the target changed before Commit";
      if (c.commit) {
        ASSERT_TRUE(f.Commit()) << f.Error();
      }
    }
    if (c.after == nullptr) {
      EXPECT_FALSE(fs::exists(path));
      EXPECT_TRUE(Names(dir.Path()).empty());
    } else {
      EXPECT_EQ(ReadText(path), c.after);
      EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.mid"}) << "a temporary file stayed";
      if (c.existing) {
        EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0640u);
      }
    }
  }
}

TEST(SafeFile, FollowsASymbolicLinkAndKeepsIt) {
  TempFolder dir;
  fs::create_directory(dir.File("real"));
  const std::string real = dir.File("real/song.mid");
  WriteText(real, "old");
  // The link text is relative, so it resolves against the folder of the link and not the working
  // directory of the test.
  fs::create_symlink("real/song.mid", dir.File("link.mid"));
  SafeFile f;
  ASSERT_TRUE(f.Open(dir.File("link.mid"))) << f.Error();
  ASSERT_TRUE(Put(f, "new"));
  ASSERT_TRUE(f.Commit()) << f.Error();
  // A rename onto the path as given would have put a regular file in place of the link and left
  // real/song.mid old.
  EXPECT_TRUE(fs::is_symlink(dir.File("link.mid")));
  EXPECT_EQ(ReadText(real), "new");
  EXPECT_EQ(Names(dir.File("real")), std::set<std::string>{"song.mid"});
}

TEST(SafeFile, APlantedLinkBesideTheTargetRedirectsNothing) {
  TempFolder dir;
  const std::string victim = dir.File("victim.txt");
  WriteText(victim, "precious");
  const std::string path = dir.File("out.mid");
  // Names a writer might pick for its temporary file.
  for (const std::string& name :
       {path + ".tmp", path + ".tmp" + std::to_string(getpid()), dir.File(".out.mid.tmp")}) {
    // Each guess already exists as a link to the victim, so a writer that opened such a name and
    // followed it would overwrite "precious". The process id is exact because the writer runs in
    // this same process.
    fs::create_symlink(victim, name);
  }
  SafeFile f;
  ASSERT_TRUE(f.Open(path)) << f.Error();
  ASSERT_TRUE(Put(f, "song"));
  ASSERT_TRUE(f.Commit()) << f.Error();
  EXPECT_EQ(ReadText(victim), "precious");
  EXPECT_EQ(ReadText(path), "song");
}

TEST(SafeFile, DevicesAreWrittenStraightIntoAndStayDevices) {
  {
    SafeFile f;
    ASSERT_TRUE(f.Open("/dev/null")) << f.Error();
    EXPECT_TRUE(f.Direct());
    EXPECT_TRUE(Put(f, "bytes"));
    EXPECT_TRUE(f.Commit()) << f.Error();
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  SafeFile full;
  ASSERT_TRUE(full.Open("/dev/full")) << full.Error();
  // /dev/full fails every write with ENOSPC. The failure has to show in the write itself, before
  // any Commit.
  EXPECT_FALSE(Put(full, "bytes"));
  EXPECT_EQ(full.Error(), "/dev/full: No space left on device");
}

TEST(SafeFile, AFifoIsWrittenStraightInto) {
  TempFolder dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing normally waits for a reader, so the reader needs its own thread. It
  // reads until end of file, which comes once the writing end is closed.
  std::thread reader([&] { received = ReadText(fifo); });
  {
    SafeFile f;
    // EXPECT and not ASSERT: an early return here would destroy a thread that is still joinable,
    // which calls std::terminate.
    EXPECT_TRUE(f.Open(fifo)) << f.Error();
    EXPECT_FALSE(f.Seekable());
    EXPECT_TRUE(Put(f, "streamed"));
    EXPECT_TRUE(f.Commit()) << f.Error();
  }
  reader.join();
  EXPECT_EQ(received, "streamed");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"pipe"});
}

TEST(SafeFile, RefusesWhatItCannotReplace) {
  TempFolder dir;
  fs::create_directory(dir.File("folder"));
  struct Case {
    std::string target;
    std::string error;
  };
  const Case cases[] = {
      {dir.File("folder"), dir.File("folder") + ": Is a directory"},
      {dir.File("missing/out.mid"), dir.File("missing/out.mid") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SafeFile f;
    EXPECT_FALSE(f.Open(c.target));
    EXPECT_EQ(f.Error(), c.error);
  }
  // A refused Open leaves no temporary file and does not create the "missing" folder either.
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"folder"});
}

TEST(SafeFile, StopsAtTheSizeLimitWritingNothingPastIt) {
  TempFolder dir;
  SafeFile f;
  ASSERT_TRUE(f.Open(dir.File("out.wav")));
  f.SetSizeLimit(10);
  EXPECT_TRUE(Put(f, "123456"));
  // 6 + 5 = 11 bytes would pass the limit of 10, so the whole piece is refused, not cut to fit.
  // The next 4 bytes bring the size to exactly 10 and are taken, even though the limit has been
  // reported as reached.
  EXPECT_FALSE(Put(f, "78901"));
  EXPECT_TRUE(f.LimitReached());
  EXPECT_TRUE(Put(f, "7890"));
  EXPECT_EQ(f.Size(), 10u);
}

// Every signal whose default action ends the process removes the temporary file and still ends
// the process by that signal; those a sanitizer of the test build handles itself are its own.
TEST(SafeFile, ASignalLeavesNoTemporaryFileAndTheTargetAsItWas) {
  {
    TempFolder dir;
    SafeFile first;  // installs the handler
    ASSERT_TRUE(first.Open(dir.File("first")));
  }
  std::vector<int> signals;
  for (int signal : TerminatingSignals()) {
    if (RemovesTemporaryFilesOn(signal)) {
      signals.push_back(signal);
    }
  }
  // Guards the filter above: if it dropped everything, the loop below would pass without testing a
  // signal.
  for (int must : {SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN}) {
    EXPECT_NE(std::find(signals.begin(), signals.end(), must), signals.end()) << must;
  }
  for (int signal : signals) {
    TempFolder dir;
    const std::string path = dir.File("keep.wav");
    WriteText(path, "old");
    // Each signal ends the process that gets it, so each needs a child of its own. The child
    // inherits the installed handlers.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SafeFile f;
      if (!f.Open(path) || !Put(f, "partial")) {
        // _exit runs no destructors, so the child's copy of the folder object cannot delete the
        // folder the parent still has to inspect. Status 3 means the setup failed, 4 that the
        // signal did not end the process.
        _exit(3);
      }
      kill(getpid(), signal);
      _exit(4);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A handler that cleaned up and then exited normally would fail here; a parent must see death
    // by the signal.
    ASSERT_TRUE(WIFSIGNALED(status))
        << strsignal(signal) << ": exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal) << strsignal(signal);
    EXPECT_EQ(ReadText(path), "old") << strsignal(signal);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"keep.wav"}) << strsignal(signal);
  }
}

// Runs `check` in a child process as an ordinary user (nobody, when the test runs as the
// superuser, whom no file mode stops); true when it returned true there.
bool AsOrdinaryUser(const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child < 0) {
    return false;
  }
  if (child == 0) {
    // Groups go first and the user id last, because giving up the superuser id also gives up the
    // right to change groups.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0)) {
      _exit(2);
    }
    // Only this one bit reaches the parent: whatever the check changes in memory, or reports to
    // the test framework, stays in the child.
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Who may write what decides, not only the folder: a read-only file in a writable folder is
// refused (a rename would have replaced it); a writable file in a read-only folder is written
// where it stands once complete, from a temporary file elsewhere that is then gone.
TEST(SafeFile, TheFileModeDecidesAsItDoesForCp) {
  TempFolder dir;
  // The child's user needs search permission on this folder to reach the ones below it.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string open = dir.File("open");  // a folder anyone may write
  const std::string shut = dir.File("shut");  // one no one may
  const std::string scratch = dir.File("scratch");
  for (const std::string& d : {open, shut, scratch}) {
    ASSERT_EQ(mkdir(d.c_str(), 0777), 0);
  }
  // mkdir applies the umask, 0777 becoming 0755 under 022, so the exact modes are set separately.
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(scratch.c_str(), 0777), 0);
  const std::string readOnly = open + "/read-only.wav";
  const std::string writable = shut + "/writable.wav";
  WriteText(readOnly, "old");
  WriteText(writable, "old");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
  // Comes after the file is created, since an ordinary user could not add it to a folder closed to
  // writing.
  ASSERT_EQ(chmod(shut.c_str(), 0555), 0);
  struct stat before {};
  ASSERT_EQ(stat(writable.c_str(), &before), 0);
  // Set before the forks so that the children inherit it.
  ScopedEnv tmp("TMPDIR", scratch.c_str());

  EXPECT_TRUE(AsOrdinaryUser([&] {
    SafeFile f;
    return !f.Open(readOnly) && f.Error() == readOnly + ": Permission denied";
  }));
  EXPECT_EQ(ReadText(readOnly), "old");
  EXPECT_EQ(Names(open), std::set<std::string>{"read-only.wav"});

  EXPECT_TRUE(AsOrdinaryUser([&] {
    SafeFile f;
    return f.Open(writable) && Put(f, "new bytes") && f.Commit();
  }));
  EXPECT_EQ(ReadText(writable), "new bytes");
  struct stat after {};
  ASSERT_EQ(stat(writable.c_str(), &after), 0);
  // An unchanged inode number shows that the bytes went into the existing file; a rename would
  // have brought a new one.
  EXPECT_EQ(after.st_ino, before.st_ino) << "written where it stands";
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(Names(shut), std::set<std::string>{"writable.wav"});
  EXPECT_TRUE(Names(scratch).empty()) << "the temporary file is left";
  // Deleting an entry needs write permission on its folder, so this is restored before the
  // temporary folder goes away.
  chmod(shut.c_str(), 0755);
}

TEST(WriteFileSafely, ReportsThePathAndTheReason) {
  std::string error;
  // The writer object is not visible to the caller here, so the reason comes back through the
  // pointer.
  EXPECT_FALSE(WriteFileSafely("/dev/full", "x", 1, &error));
  EXPECT_EQ(error, "/dev/full: No space left on device");
}

}  // namespace
}  // namespace taktor::platform
