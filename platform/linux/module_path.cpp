// Module paths from the process's mapping table: dladdr finds the module's load address, whose
// mapping names the file by its absolute path. dladdr's own file name is only the name the
// module was opened by, which may be relative to a directory that is no longer current.
#include "platform/linux/module_path.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace taktor::platform {
namespace {

// The file of the mapping that contains `address`; empty for none or an anonymous mapping.
std::string MappedFile(uintptr_t address) {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) {
    return {};
  }
  std::string path;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, maps) > 0) {
    unsigned long long start = 0;
    unsigned long long end = 0;
    int pathAt = 0;
    // "start-end perms offset device inode   path"
    if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2) {
      continue;
    }
    if (address < start || address >= end) {
      continue;
    }
    std::string_view text(line + pathAt);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
      text.remove_suffix(1);
    }
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.size() > kDeleted.size() && text.substr(text.size() - kDeleted.size()) == kDeleted) {
      text.remove_suffix(kDeleted.size());
    }
    if (!text.empty() && text.front() == '/') {
      path.assign(text);
    }
    break;
  }
  std::free(line);
  std::fclose(maps);
  return path;
}

}  // namespace

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
    return {};
  }
  // The load address is the module's ELF header, always mapped from its file (the address
  // itself may lie in zero-filled data that no file backs).
  std::string path = MappedFile(reinterpret_cast<uintptr_t>(info.dli_fbase));
  if (path.empty() && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
    path = info.dli_fname;
  }
  return path;
}

}  // namespace taktor::platform
