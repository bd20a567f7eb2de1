// Library loading: name mapping, where bare names are looked for, and the failure codes.
#include "platform/library.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/temp_folder.h"

namespace taktor::platform {
namespace {

using test::TempFolder;
using test::WriteText;

// An address inside the test program: its folder is where bare names are looked for first.
const int kAnchor = 0;

std::string BinaryFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

int CallInt(void* handle, const char* name) {
  using Function = int (*)();
  void* symbol = GetProcAddress(handle, name);
  if (symbol == nullptr) return -1;
  Function function = nullptr;
  std::memcpy(&function, &symbol, sizeof function);
  return function();
}

struct NameCase {
  const char* name;
  const char* expected;  // null: the name itself comes back
};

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
      EXPECT_EQ(mapped, c.name) << c.name;
    } else {
      EXPECT_STREQ(mapped, c.expected) << c.name;
      EXPECT_EQ(mapped, buffer) << c.name;
    }
  }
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
    FreeLibrary(result.handle);
  }
}

TEST(LoadLibraryTest, CurrentDirectoryIsNeverSearched) {
  TempFolder folder;
  std::filesystem::copy_file(BinaryFolder() + "/libtaktor_test_module.so",
                             folder.File("libtaktor_cwd_only.so"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const LoadResult result = LoadLibraryByName("libtaktor_cwd_only.so", &kAnchor);
  std::filesystem::current_path(previous);
  EXPECT_EQ(result.handle, nullptr);
  EXPECT_EQ(result.error, LOAD_FILE_NOT_FOUND);
  if (result.handle != nullptr) FreeLibrary(result.handle);
}

TEST(LoadLibraryTest, FailuresCarryTheOldLoadersCodes) {
  TempFolder folder;
  WriteText(folder.File("libtext.so"), "this is not a library\n");
  WriteText(folder.File("libshort.so"),
            "\x7f"
            "EL");
  // A real library, but made for another machine.
  std::filesystem::copy_file(BinaryFolder() + "/libtaktor_test_module.so",
                             folder.File("libforeign.so"));
  {
    std::fstream file(folder.File("libforeign.so"),
                      std::ios::in | std::ios::out | std::ios::binary);
    const uint16_t machine = EM_S390;
    file.seekp(offsetof(Elf64_Ehdr, e_machine));
    file.write(reinterpret_cast<const char*>(&machine), sizeof machine);
  }
  std::filesystem::create_directory(folder.File("libfolder.so"));

  struct Case {
    std::string name;
    uint16_t error;
  };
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
  };
  for (const Case& c : cases) {
    const LoadResult result = LoadLibraryByName(c.name.c_str(), &kAnchor);
    EXPECT_EQ(result.handle, nullptr) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    if (result.handle != nullptr) FreeLibrary(result.handle);
  }
  EXPECT_EQ(LoadLibraryByName(nullptr, &kAnchor).error, LOAD_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace taktor::platform
