// Library loading: name mapping, where bare names are looked for, and the failure codes.
#include "platform/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"

namespace taktor::platform {
namespace {

using test::TempFolder;
using test::WriteText;

// An address inside the test program: its folder is where bare names are looked for first.
const int kAnchor = 0;

// Takes the folder from the running program's own link, so the result does not depend on the
// current directory.
std::string BinaryFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminating zero, so the string is built from the returned count. A failed
  // call gives an empty path.
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

std::string ParentOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}
// Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole text comes back.
std::string LeafOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Returns -1 when the symbol is missing, which the tests can tell from the module's answer of 42.
int CallInt(void* handle, const char* name) {
  using Function = int (*)();
  void* symbol = GetProcAddress(handle, name);
  if (symbol == nullptr) {
    return -1;
  }
  Function function = nullptr;
  // Copies the pointer's bytes because C++ does not guarantee a cast from an object pointer to a
  // function pointer. POSIX gives both the same size.
  std::memcpy(&function, &symbol, sizeof function);
  return function();
}

struct NameCase {
  const char* name;
  const char* expected;  // null: the name itself comes back
};

// The ending is matched in any letter case but only at the very end, so "archive.dll.bak" stays as
// it is. In a path the "lib" prefix goes on the last part and the folder is kept.
TEST(MapLibraryNameTest, OldNamesBecomeSharedObjectNames) {
  const NameCase cases[] = {
      {"rdSMPU.DLL", "librdSMPU.so"},   {"TaktorEx.dll", "libTaktorEx.so"},
      {"CommDlg.Dll", "libCommDlg.so"}, {"/opt/taktor/Driver.DLL", "/opt/taktor/libDriver.so"},
      {"libfoo.so", nullptr},           {"Plain", nullptr},
      {"archive.dll.bak", nullptr},     {"foo.dl", nullptr},
  };
  for (const NameCase& c : cases) {
    char buffer[64];
    const char* mapped = MapLibraryName(c.name, buffer, sizeof buffer);
    if (c.expected == nullptr) {
      // Compares addresses, not text: an unmapped name must come back as the caller's own pointer,
      // not as a copy in the buffer.
      EXPECT_EQ(mapped, c.name) << c.name;
    } else {
      EXPECT_STREQ(mapped, c.expected) << c.name;
      EXPECT_EQ(mapped, buffer) << c.name;
    }
  }
  // sizeof of the literal counts the terminating zero, so this is the smallest buffer that fits:
  // 12 characters and 1. One byte less must give null, not a shortened name.
  char tight[sizeof "librdSMPU.so"];
  EXPECT_STREQ(MapLibraryName("rdSMPU.DLL", tight, sizeof tight), "librdSMPU.so");
  EXPECT_EQ(MapLibraryName("rdSMPU.DLL", tight, sizeof tight - 1), nullptr) << "does not fit";
}

TEST(LoadLibraryTest, LoadsByPathAndByBareNameBesideTheProgram) {
  const std::string path = BinaryFolder() + "/libtaktor_test_module.so";
  const char* names[] = {path.c_str(), "libtaktor_test_module.so", "taktor_test_module.DLL"};
  for (const char* name : names) {
    const LoadResult result = LoadLibraryByName(name, &kAnchor);
    ASSERT_NE(result.handle, nullptr) << name << " error " << result.error;
    EXPECT_EQ(CallInt(result.handle, "TaktorTestModuleAnswer"), 42) << name;
    EXPECT_EQ(GetProcAddress(result.handle, "NoSuchExport"), nullptr);
    // dlerror returns the pending message and clears it, so null here means that GetProcAddress
    // already consumed the one from its failed lookup.
    EXPECT_EQ(dlerror(), nullptr) << "the failed lookup left its message behind";
    FreeLibrary(result.handle);
  }
}

TEST(LoadLibraryTest, CurrentDirectoryIsNeverSearched) {
  TempFolder folder;
  // The copy gets a name of its own, so that finding it would have to come from the current
  // directory and not from the program's folder.
  std::filesystem::copy_file(BinaryFolder() + "/libtaktor_test_module.so",
                             folder.File("libtaktor_cwd_only.so"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const LoadResult result = LoadLibraryByName("libtaktor_cwd_only.so", &kAnchor);
  // The current directory belongs to the whole process, so it is put back before the checks.
  std::filesystem::current_path(previous);
  EXPECT_EQ(result.handle, nullptr);
  EXPECT_EQ(result.error, LOAD_FILE_NOT_FOUND);
  if (result.handle != nullptr) {
    FreeLibrary(result.handle);
  }
}

TEST(LoadLibraryTest, FailuresCarryTheOldLoadersCodes) {
  TempFolder folder;
  WriteText(folder.File("libtext.so"), "this is not a library\n");
  // The literal is split because a hex escape takes in every hex digit that follows, and the E
  // would become part of it. The file ends one byte short of the four-byte ELF mark.
  WriteText(folder.File("libshort.so"),
            "\x7f"
            "EL");
  // A real library, but made for another machine.
  std::filesystem::copy_file(BinaryFolder() + "/libtaktor_test_module.so",
                             folder.File("libforeign.so"));
  {
    // The block closes the stream, so the changed bytes are in the file before it is loaded.
    std::fstream file(folder.File("libforeign.so"),
                      std::ios::in | std::ios::out | std::ios::binary);
    const uint16_t machine = EM_S390;
    // Only the machine field is overwritten. The rest of the header stays valid, which separates
    // this case from the files that are not ELF at all.
    file.seekp(offsetof(Elf64_Ehdr, e_machine));
    file.write(reinterpret_cast<const char*>(&machine), sizeof machine);
  }
  std::filesystem::create_directory(folder.File("libfolder.so"));
  // The link points at itself, so resolving it never ends at a file.
  std::filesystem::create_symlink(folder.File("libloop.so"), folder.File("libloop.so"));

  struct Case {
    std::string name;
    uint16_t error;
  };
  // A missing file in an existing folder is "file not found". A missing folder, a file used as a
  // folder, a link loop or a name too long for the system is "path not found". Content that is no
  // ELF library, or a folder, is "invalid format", while a well-formed library that cannot be used
  // here is "not a library".
  const Case cases[] = {
      {folder.File("libmissing.so"), LOAD_FILE_NOT_FOUND},
      {"libtaktor_no_such_library.so", LOAD_FILE_NOT_FOUND},
      {"NoSuchDriver.DLL", LOAD_FILE_NOT_FOUND},
      {folder.File("libtext.so"), LOAD_INVALID_FORMAT},
      {folder.File("libshort.so"), LOAD_INVALID_FORMAT},
      {folder.File("libfolder.so"), LOAD_INVALID_FORMAT},
      {folder.File("libforeign.so"), LOAD_NOT_A_LIBRARY},
      {"libtaktor_test_needs_hidden.so", LOAD_NOT_A_LIBRARY},
      {"libtaktor_test_unresolved.so", LOAD_NOT_A_LIBRARY},
      {"", LOAD_FILE_NOT_FOUND},
      {folder.File("no/such/folder/libx.so"), LOAD_PATH_NOT_FOUND},
      {folder.File("libtext.so/libx.so"), LOAD_PATH_NOT_FOUND},
      {folder.File("libloop.so"), LOAD_PATH_NOT_FOUND},
      {folder.File(std::string(5000, 'n') + ".so"), LOAD_PATH_NOT_FOUND},
      {std::string(300, 'n') + ".DLL", LOAD_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    const LoadResult result = LoadLibraryByName(c.name.c_str(), &kAnchor);
    EXPECT_EQ(result.handle, nullptr) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(dlerror(), nullptr) << "the failure left its message behind: " << c.name;
    if (result.handle != nullptr) {
      FreeLibrary(result.handle);
    }
  }
  EXPECT_EQ(LoadLibraryByName(nullptr, &kAnchor).error, LOAD_FILE_NOT_FOUND);
}

TEST(LoadLibraryTest, TooManyOpenFiles) {
  const std::string path = BinaryFolder() + "/libtaktor_test_module.so";
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit none = old;
  // Lowers only the soft limit, so any new open fails, and the untouched hard limit lets the old
  // value be set again.
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const LoadResult result = LoadLibraryByName(path.c_str(), &kAnchor);
  // Restored before the result is looked at, because the limit holds for the whole process.
  setrlimit(RLIMIT_NOFILE, &old);
  if (result.handle != nullptr) {
    FreeLibrary(result.handle);
  }
  EXPECT_EQ(result.handle, nullptr);
  EXPECT_EQ(result.error, LOAD_TOO_MANY_FILES);
}

// A library loaded by a relative path: bare names asked for from inside it are looked for in
// its own folder, also after the current directory changed.
TEST(LoadLibraryTest, BareNamesAreLookedForBesideTheAskingLibrary) {
  TempFolder folder;
  const std::string module = BinaryFolder() + "/libtaktor_test_module.so";
  std::filesystem::copy_file(module, folder.File("libtaktor_asking.so"));
  std::filesystem::copy_file(module, folder.File("libtaktor_beside_asking.so"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  // The relative path is valid only while the current directory is the temporary folder. The
  // lookup further down happens after the change back, so it must not depend on "./" still leading
  // there.
  const LoadResult asking = LoadLibraryByName("./libtaktor_asking.so", &kAnchor);
  std::filesystem::current_path(previous);
  ASSERT_NE(asking.handle, nullptr) << asking.error;
  // Any address inside the asking library tells the loader who asks, and an exported function
  // supplies one.
  const void* anchor = GetProcAddress(asking.handle, "TaktorTestModuleAnswer");
  ASSERT_NE(anchor, nullptr);

  const LoadResult beside = LoadLibraryByName("taktor_beside_asking.DLL", anchor);
  EXPECT_NE(beside.handle, nullptr) << beside.error;
  // The same name with the program's anchor must fail, even while the first copy is still open.
  // This shows that the anchor's folder made the difference.
  EXPECT_EQ(LoadLibraryByName("taktor_beside_asking.DLL", &kAnchor).error, LOAD_FILE_NOT_FOUND)
      << "not beside the test program";
  if (beside.handle != nullptr) {
    FreeLibrary(beside.handle);
  }
  FreeLibrary(asking.handle);
}

// Runs the probe program on `name` in `folder` with LD_LIBRARY_PATH set to `libraryPath`;
// returns its exit status (the load error, or 200 when it loaded), -1 when it did not run.
int ProbeLoad(const std::string& name, const std::string& folder, const std::string& libraryPath) {
  const std::string probe = BinaryFolder() + "/taktor_test_load_probe";
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    // Drops an inherited entry, so that the child sees just the one added below. 16 is the length
    // of "LD_LIBRARY_PATH=" with the equals sign.
    if (std::strncmp(*v, "LD_LIBRARY_PATH=", 16) != 0) {
      variables.emplace_back(*v);
    }
  }
  variables.push_back("LD_LIBRARY_PATH=" + libraryPath);
  std::vector<char*> envp;
  // The pointers lead into the strings of `variables`, so they are collected only after its last
  // push_back, which could move the strings.
  for (std::string& v : variables) {
    envp.push_back(v.data());
  }
  envp.push_back(nullptr);
  std::string argument = name;
  char* argv[] = {const_cast<char*>(probe.c_str()), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the directory in the child alone. The probe's path is absolute and still resolves from
  // there.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int spawned = posix_spawn(&child, probe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, and without a child there is nothing to wait for.
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  // A child ended by a signal has no exit status, so it counts as not run.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  // An exit status carries only 8 bits, so load errors must stay below 256 and differ from 200 to
  // be told apart.
  return WEXITSTATUS(status);
}

TEST(LoadLibraryTest, CurrentDirectoryIsNotSearchedThroughTheLibraryPath) {
  TempFolder folder;
  std::filesystem::copy_file(BinaryFolder() + "/libtaktor_test_module.so",
                             folder.File("libtaktor_probe_target.so"));
  // Must equal the value the probe program returns after a successful load.
  constexpr int kLoaded = 200;
  struct Case {
    const char* what;
    std::string current;
    std::string libraryPath;
    const char* name;
    int expected;
  };
  // The relative row starts in the parent folder: for /tmp/x the child runs in /tmp with "./x" as
  // library path. The absolute row proves that the target does load through the variable, and the
  // libm rows that skipping relative entries leaves the system's own folders in use.
  const Case cases[] = {
      // An empty entry (as "$LD_LIBRARY_PATH:/x" leaves when the variable was unset) and "."
      // both name the current directory to the system's loader.
      {"empty entry", folder.Path(), "/nonexistent-taktor:", "taktor_probe_target.DLL",
       LOAD_FILE_NOT_FOUND},
      {"dot entry", folder.Path(), ".", "taktor_probe_target.DLL", LOAD_FILE_NOT_FOUND},
      {"relative entry", ParentOf(folder.Path()), "./" + LeafOf(folder.Path()),
       "taktor_probe_target.DLL", LOAD_FILE_NOT_FOUND},
      {"absolute entry", "/", "/nonexistent-taktor:" + folder.Path(), "taktor_probe_target.DLL",
       kLoaded},
      {"system library beside a relative entry", folder.Path(), ".", "libm.so.6", kLoaded},
      {"system library", folder.Path(), "", "libm.so.6", kLoaded},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProbeLoad(c.name, c.current, c.libraryPath), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace taktor::platform
