// The private profile functions on files in the configuration folder. Every call reads the file
// afresh, unless a ProfileReadBatch holds its text; a write edits the file's lines and replaces the
// file through a SafeFile, so that a reader never sees half a file. One mutex keeps the calls of
// this process apart. A test may put a store of its own in place of the files.
#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/integer_text.h"
#include "platform/linux/profile_document.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "platform/safe_file.h"

namespace taktor::platform {
namespace {

std::mutex g_profileMutex;

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return home;
  }
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  // No home anywhere: there is no folder of the user's own. A shared folder such as /tmp would
  // let another account plant settings, so the profile files are then absent (defaults are read,
  // writes fail).
  return {};
}

// The file's text; nothing when it cannot be read (a missing file reads as empty). Only a
// regular file of at most kSettingsFileMostBytes is read, and the open never waits; any other is
// refused, said once for each file and reason (every call reads the file afresh), and read as
// unreadable: its settings take their defaults and nothing is written over it. Each read is
// logged at debug level, so that a verbose run shows which files it read. Under g_profileMutex.
std::optional<std::string> ReadFile(const std::string& path) {
  std::string text;
  FileRefusal refusal;
  if (ReadRegularFile(path.c_str(), kSettingsFileMostBytes, &text, &refusal)) {
    Log(LogLevel::kDebug, "read the settings file %s (%zu bytes)", path.c_str(), text.size());
    return text;
  }
  if (refusal.kind == FileRefusal::kCannotOpen &&
      (refusal.error == ENOENT || refusal.error == ENOTDIR)) {
    Log(LogLevel::kDebug, "no settings file %s", path.c_str());
    return std::string();
  }
  static std::vector<std::string> told;
  const std::string said = path + "\n" + RefusalText(refusal);
  if (std::find(told.begin(), told.end(), said) == told.end()) {
    told.push_back(said);
    Log(LogLevel::kWarning, "the settings file %s %s; its settings are not read", path.c_str(),
        RefusalText(refusal).c_str());
  }
  return std::nullopt;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) {
    return true;
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      return true;
    }
    errno = ENOTDIR;
    return false;
  }
  const size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
    return false;
  }
  return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// Writes `text` through a SafeFile: beside `path`, then renamed over it, keeping its mode.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (!MakeFolders(folder)) {
    // Said once for each folder: every write would fail the same way.
    static std::vector<std::string> told;
    if (std::find(told.begin(), told.end(), folder) == told.end()) {
      told.push_back(folder);
      Log(LogLevel::kWarning, "the settings folder %s cannot be made (%s); settings are not saved",
          folder.c_str(), std::strerror(errno));
    }
    return false;
  }
  return WriteFileSafely(path, text.data(), text.size());
}

// Copies at most size - 1 characters and a NUL; returns the characters copied.
uint32_t CopyText(std::string_view text, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) {
    return 0;
  }
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

// Names, each NUL-terminated, and one more NUL at the end. A list that does not fit is cut and
// still ends with two NULs; the result is then size - 2.
uint32_t CopyList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) {
    return 0;
  }
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  size_t at = 0;  // always at most size - 1
  for (const std::string& name : names) {
    if (at + name.size() + 1 > size - 1) {
      // Room for part of the name before the two final NULs; none when the previous name's NUL
      // already sits in the last byte but one.
      const size_t room = at < size - 2 ? size - 2 - at : 0;
      std::memcpy(buffer + at, name.data(), std::min(room, name.size()));
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + at, name.data(), name.size());
    at += name.size();
    buffer[at++] = '\0';
  }
  buffer[at] = '\0';
  if (at == 0) {
    buffer[1] = '\0';
  }
  return static_cast<uint32_t>(at);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// A profile file that is a symbolic link is written where the link leads, so that the link stays.
std::string WritePathFor(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    return path;
  }
  std::error_code error;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error || target.empty() ? path : target.string();
}

class FileProfiles : public ProfileStore {
 public:
  std::optional<std::string> Read(const char* file) override {
    const std::string target = ProfilePath(file);
    if (target.empty()) {
      return std::string();  // no configuration folder: nothing stored
    }
    return ReadFile(target);
  }
  bool Write(const char* file, const std::string& text) override {
    const std::string target = ProfilePath(file);
    if (target.empty()) {
      return false;  // no configuration folder of the user's own
    }
    return ReplaceFile(WritePathFor(target), text);
  }
};

FileProfiles g_files;
std::atomic<ProfileStore*> g_store{nullptr};

ProfileStore& Store() {
  ProfileStore* store = g_store.load(std::memory_order_acquire);
  return store != nullptr ? *store : g_files;
}

// The document last made from a text, with that text: the calls of a start-up read the same
// unchanged file one after another, and splitting it anew would be most of their cost.
// Under g_profileMutex.
struct LastDocument {
  std::optional<std::string> text;
  ProfileDocument document;
};
LastDocument g_last;

// The texts read while a ProfileReadBatch lives, by file name. Under g_profileMutex.
int g_batches = 0;
std::vector<std::pair<std::string, std::optional<std::string>>> g_batchTexts;

std::optional<std::string> ReadText(const char* file) {
  if (g_batches == 0) {
    return Store().Read(file);
  }
  for (const auto& [name, text] : g_batchTexts) {
    if (name == file) {
      return text;
    }
  }
  auto text = Store().Read(file);
  g_batchTexts.emplace_back(file, text);
  return text;
}

void ForgetText(const char* file) {
  std::erase_if(g_batchTexts, [file](const auto& entry) { return entry.first == file; });
}

// The file's lines; nothing when it cannot be read.
const ProfileDocument* LoadDocument(const char* file) {
  auto text = ReadText(file);
  if (!text) {
    return nullptr;
  }
  if (g_last.text != text) {
    g_last.text.reset();  // no stale pairing if the split below runs out of memory
    g_last.document = ProfileDocument(*text);
    g_last.text = std::move(text);
  }
  return &g_last.document;
}

}  // namespace

ProfileReadBatch::ProfileReadBatch() {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  ++g_batches;
}

ProfileReadBatch::~ProfileReadBatch() {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  if (--g_batches == 0) {
    g_batchTexts.clear();
  }
}

void SetProfileStore(ProfileStore* store) {
  g_store.store(store, std::memory_order_release);
}

std::string ConfigDirectory() {
  if (const char* dir = std::getenv("TAKTOR_CONFIG_DIR"); dir != nullptr && dir[0] != '\0') {
    return WithoutTrailingSlashes(dir);
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return WithoutTrailingSlashes(xdg) + "/taktor";
  }
  const std::string home = HomeDirectory();
  if (home.empty()) {
    return {};
  }
  return WithoutTrailingSlashes(home) + "/.config/taktor";
}

std::string ProfilePath(const char* file) {
  if (file == nullptr) {
    return {};
  }
  if (std::strchr(file, '/') != nullptr) {
    return file;
  }
  const std::string folder = ConfigDirectory();
  if (folder.empty()) {
    return {};
  }
  std::string path = folder + "/" + file;
  if (access(path.c_str(), F_OK) == 0) {
    return path;
  }
  // The old file names carry no meaning in their case: "taktor.ini" serves for "Taktor.ini".
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, file) == 0) {
        path = folder + "/" + entry->d_name;
        break;
      }
    }
    closedir(dir);
  }
  return path;
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                 char* buffer, uint32_t size, const char* file) {
  if (buffer == nullptr || size == 0) {
    return 0;
  }
  try {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    const auto document = LoadDocument(file);
    if (section == nullptr) {
      return CopyList(document ? document->Sections() : std::vector<std::string>(), buffer, size);
    }
    if (key == nullptr) {
      std::optional<std::vector<std::string>> keys;
      if (document) {
        keys = document->Keys(section);
      }
      return CopyList(keys ? *keys : std::vector<std::string>(), buffer, size);
    }
    if (document) {
      if (const auto value = document->Value(section, key)) {
        return CopyText(*value, buffer, size);
      }
    }
  } catch (...) {
    // Out of memory: answer with the default.
  }
  return CopyText(TrimTrailingBlanks(def != nullptr ? def : ""), buffer, size);
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t def, const char* file) {
  if (section == nullptr || key == nullptr) {
    return def;
  }
  char text[64];
  if (GetPrivateProfileString(section, key, "", text, sizeof text, file) == 0) {
    return def;
  }
  // Decimal only, the digits right after the sign; a value beyond 32 bits keeps its low bits.
  const ScannedInteger n = ScanInteger(text, {});
  return static_cast<int32_t>(n.negative ? 0u - n.low : n.low);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (section == nullptr || file == nullptr || file[0] == '\0') {
    return false;
  }
  try {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    const ProfileDocument* loaded = LoadDocument(file);
    if (loaded == nullptr) {
      return false;
    }
    ProfileDocument document = *loaded;
    if (key == nullptr) {
      if (!document.DeleteSection(section)) {
        return true;
      }
    } else if (value == nullptr) {
      if (!document.DeleteKey(section, key)) {
        return true;
      }
    } else if (!document.Set(section, key, value)) {
      Log(LogLevel::kWarning, "%s: a setting whose name or value holds a line end is not written",
          file);
      return false;
    }
    ForgetText(file);
    return Store().Write(file, document.Text());
  } catch (...) {
    return false;
  }
}

}  // namespace taktor::platform
