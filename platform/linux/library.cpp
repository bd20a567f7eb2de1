// Loading libraries with dlopen. A bare name is tried beside the module that asks first (the
// folder of the module containing `anchor`), then on the system's search path without its
// relative folders; the current directory is never searched. Failures are numbered like the old
// loader's results, and no dlerror() message is left behind.
#include "platform/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/module_path.h"

namespace taktor::platform {
namespace {

bool EndsWithDll(std::string_view name) {
  if (name.size() < 4) {
    return false;
  }
  const std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' &&
         (ext[3] | 0x20) == 'l';
}

// The folder (with its trailing '/') of the module that contains `anchor`; empty when unknown.
std::string ModuleFolder(const void* anchor) {
  std::string path = ModulePath(anchor);
  if (path.empty()) {
    // No module holds the anchor: the folder of the main program, from the kernel.
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
      path.assign(buffer, static_cast<size_t>(n));
    }
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return path.substr(0, slash + 1);
}

// True when the folder that would hold `path` exists.
bool FolderExists(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return true;
  }
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint16_t OpenError(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return FolderExists(path) ? LOAD_FILE_NOT_FOUND : LOAD_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return LOAD_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return LOAD_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return LOAD_TOO_MANY_FILES;
    case ENOMEM:
      return LOAD_OUT_OF_MEMORY;
    default:
      return LOAD_UNKNOWN;
  }
}

// Checks a file before dlopen sees it: 0 when it is an ELF shared object, else the load error.
uint16_t CheckFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return OpenError(errno, path);
  }
  struct stat st {};
  Elf64_Ehdr header{};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t n = regular ? read(fd, &header, sizeof header) : -1;
  close(fd);
  // e_ident and e_type sit at the same place in 32- and 64-bit headers.
  const size_t needed = offsetof(Elf64_Ehdr, e_type) + sizeof header.e_type;
  if (n < static_cast<ssize_t>(needed) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_type != ET_DYN) {
    return LOAD_INVALID_FORMAT;
  }
  return 0;
}

// Classifies a dlopen failure of a name that was left to the system's search path.
uint16_t ClassifySearchFailure(const char* name, const char* message) {
  if (message == nullptr) {
    return LOAD_UNKNOWN;
  }
  const std::string_view text(message);
  const std::string_view missing = ": cannot open shared object file: No such file or directory";
  const size_t at = text.find(missing);
  if (at != std::string_view::npos) {
    // The message names the file that was missing: ours, or one it depends on.
    return text.substr(0, at) == name ? LOAD_FILE_NOT_FOUND : LOAD_NOT_A_LIBRARY;
  }
  if (text.find("invalid ELF header") != std::string_view::npos ||
      text.find("file too short") != std::string_view::npos) {
    return LOAD_INVALID_FORMAT;
  }
  if (text.find("wrong ELF class") != std::string_view::npos ||
      text.find("undefined symbol") != std::string_view::npos ||
      text.find("cannot open shared object file") != std::string_view::npos) {
    return LOAD_NOT_A_LIBRARY;
  }
  return LOAD_UNKNOWN;
}

LoadResult OpenPath(const std::string& path) {
  const uint16_t error = CheckFile(path);
  if (error != 0) {
    return {nullptr, error};
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) {
    return {handle, 0};
  }
  // An ELF shared object that dlopen refuses: another machine's code, a missing dependency,
  // an unresolved symbol. The message is taken, so that no later dlerror() reports it.
  dlerror();
  return {nullptr, LOAD_NOT_A_LIBRARY};
}

// The folders the system's loader searches for a bare name that this library asks for, in the
// loader's order (LD_LIBRARY_PATH, run paths, system folders; its cache is not among them).
// Nothing when the loader does not tell.
std::vector<std::string> LoaderSearchFolders() {
  static const int kSelf = 0;
  Dl_info info{};
  void* self = nullptr;
  std::vector<std::string> folders;
  if (dladdr1(&kSelf, &info, &self, RTLD_DL_LINKMAP) == 0 || self == nullptr) {
    return folders;
  }
  Dl_serinfo size{};
  if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) {
    dlerror();
    return folders;
  }
  std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
  auto* list = reinterpret_cast<Dl_serinfo*>(storage.data());
  list->dls_size = size.dls_size;
  list->dls_cnt = size.dls_cnt;
  if (dlinfo(self, RTLD_DI_SERINFO, list) != 0) {
    dlerror();
    return folders;
  }
  for (unsigned int i = 0; i < list->dls_cnt; ++i) {
    folders.emplace_back(list->dls_serpath[i].dls_name);
  }
  return folders;
}

// A bare file name on the system loader's search path. A relative folder on that path (an empty
// entry or "." in LD_LIBRARY_PATH means the current directory to the loader) is skipped: each
// absolute folder is tried by its full path, and the loader searches by name (for its cache)
// only when no folder of its path is relative.
LoadResult SearchLoaderPath(const char* fileName) {
  bool relativeFolder = false;
  for (const std::string& folder : LoaderSearchFolders()) {
    if (folder.empty() || folder.front() != '/') {
      relativeFolder = true;
      continue;
    }
    const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + fileName;
    if (access(candidate.c_str(), F_OK) == 0) {
      return OpenPath(candidate);
    }
  }
  if (relativeFolder) {
    return {nullptr, LOAD_FILE_NOT_FOUND};
  }
  dlerror();
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) {
    return {handle, 0};
  }
  return {nullptr, ClassifySearchFailure(fileName, dlerror())};
}

}  // namespace

const char* MapLibraryName(const char* name, char* buffer, uint32_t size) {
  if (name == nullptr) {
    return nullptr;
  }
  const std::string_view text(name);
  if (!EndsWithDll(text)) {
    return name;
  }
  const size_t slash = text.rfind('/');
  const size_t baseStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view folder = text.substr(0, baseStart);
  const std::string_view base = text.substr(baseStart, text.size() - 4 - baseStart);
  const size_t length = folder.size() + 3 + base.size() + 3;
  if (buffer == nullptr || length + 1 > size) {
    return nullptr;
  }
  char* out = buffer;
  out = std::copy(folder.begin(), folder.end(), out);
  out = std::copy_n("lib", 3, out);
  out = std::copy(base.begin(), base.end(), out);
  out = std::copy_n(".so", 3, out);
  *out = '\0';
  return buffer;
}

LoadResult LoadLibraryByName(const char* name, const void* anchor) {
  if (name == nullptr || name[0] == '\0') {
    return {nullptr, LOAD_FILE_NOT_FOUND};
  }
  try {
    std::string mapped(std::strlen(name) + 8, '\0');
    const char* fileName =
        MapLibraryName(name, mapped.data(), static_cast<uint32_t>(mapped.size()));
    if (fileName == nullptr) {
      return {nullptr, LOAD_FILE_NOT_FOUND};
    }
    if (std::strchr(fileName, '/') != nullptr) {
      return OpenPath(fileName);
    }

    if (std::strlen(fileName) > NAME_MAX) {
      return {nullptr, LOAD_PATH_NOT_FOUND};
    }

    const std::string folder = ModuleFolder(anchor);
    if (!folder.empty()) {
      const std::string beside = folder + fileName;
      if (access(beside.c_str(), F_OK) == 0) {
        return OpenPath(beside);
      }
    }
    return SearchLoaderPath(fileName);
  } catch (...) {
    return {nullptr, LOAD_OUT_OF_MEMORY};
  }
}

void* GetProcAddress(void* handle, const char* name) {
  if (handle == nullptr || name == nullptr) {
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    dlerror();  // a missing export is answered by null alone
  }
  return symbol;
}

void FreeLibrary(void* handle) {
  if (handle != nullptr) {
    dlclose(handle);
  }
}

}  // namespace taktor::platform
