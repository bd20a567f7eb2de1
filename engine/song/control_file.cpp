// Finding and reading the control files a song names, and keeping the loaded song's messages.
#include "engine/song/control_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/song/control_file_layout.h"
#include "platform/cp932_to_utf8.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "platform/shift_jis.h"

namespace taktor::engine {
namespace {

uint8_t FoldAscii(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// Equal without regard to the case of ASCII letters; a Shift_JIS character's second byte (which
// may fall in the range of letters) is compared exactly.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<uint8_t>(a[i]);
    const auto cb = static_cast<uint8_t>(b[i]);
    if (platform::IsLeadByte(ca) && i + 1 < a.size()) {
      if (ca != cb || a[i + 1] != b[i + 1]) {
        return false;
      }
      ++i;
      continue;
    }
    if (FoldAscii(ca) != FoldAscii(cb)) {
      return false;
    }
  }
  return true;
}

// The name's bytes for a log line: printable ASCII as it is, anything else as \xNN.
std::string Printable(const std::string& name) {
  std::string text;
  for (const char ch : name) {
    const auto c = static_cast<uint8_t>(ch);
    if (c >= 0x20 && c < 0x7F) {
      text += ch;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

const char* KindName(ControlFileKind kind) {
  return kind == CONTROL_CM6 ? "CM6" : "GSD";
}

// Reads up to `most` bytes of a regular file; the open never waits (a FIFO without a writer),
// anything but a regular file is refused before it is read.
std::string ReadRegularFile(const std::string& path, size_t most, std::vector<uint8_t>& out) {
  platform::FileRefusal refusal;
  const int fd = platform::OpenRegularFile(path.c_str(), &refusal);
  if (fd < 0) {
    return platform::RefusalText(refusal);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return "is not a regular file";
  }
  const auto size = static_cast<size_t>(info.st_size);
  out.resize(size < most ? size : most);
  size_t have = 0;
  while (have < out.size()) {
    const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const int error = errno;
      ::close(fd);
      return n < 0 ? std::string("cannot be read: ") + std::strerror(error)
                   : std::string("ended early");
    }
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  return "";
}

// The loaded song's files: its folder, whether they were read, and the messages.
struct LoadedControlFiles {
  std::string folder;
  bool read = false;
  ControlMessages messages;
};

LoadedControlFiles& Loaded() {
  static LoadedControlFiles loaded;
  return loaded;
}

std::string FolderOf(const char* songPath) {
  const std::string path = songPath != nullptr ? songPath : "";
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The names the loaded song's header holds, in header order, named or not.
int HeaderNames(ControlFileName names[3]) {
  if (g_engine.songBlock == nullptr) {
    return 0;
  }
  return HeaderControlFiles(*g_engine.songBlock, names);
}

}  // namespace

std::string ControlFileNameText(const uint8_t* field) {
  if (field[0] == 0x00 || field[0] == 0x20) {
    return "";
  }
  size_t n = 0;
  while (n < kControlFileNameSize && field[n] != 0x00) {
    ++n;
  }
  while (n > 0 && field[n - 1] == 0x20) {
    --n;
  }
  return std::string(reinterpret_cast<const char*>(field), n);
}

ControlFileLookup FindControlFile(const std::string& folder, const std::string& name) {
  // A name is a file of the song's folder, never a way out of it.
  if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
    return {"", "is not a plain file name (it holds '/' or '..')"};
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return {"", "the song's folder cannot be read: " + std::string(std::strerror(errno))};
  }
  // A name holding Shift-JIS characters may be stored as it is or, where the files were copied
  // to a file system of today, under its UTF-8 form; the stored form wins.
  const bool ascii =
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  const std::string decoded = ascii ? name : platform::Cp932ToUtf8(name.data(), name.size());
  std::string found;
  bool foundStored = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (candidate == name) {
      found = candidate;
      break;
    }
    // Of several names that differ only in case, the same one every time.
    const bool stored = SameNameIgnoringCase(candidate, name);
    if (!stored && (ascii || foundStored || !SameNameIgnoringCase(candidate, decoded))) {
      continue;
    }
    if (found.empty() || (stored && !foundStored) || (stored == foundStored && candidate < found)) {
      found = candidate;
      foundStored = stored;
    }
  }
  ::closedir(dir);
  if (found.empty()) {
    return {"", "is not in the song's folder"};
  }
  // A folder, a FIFO or a device of that name is there but is no control file; asked without
  // opening it.
  const std::string path = folder + "/" + found;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    platform::FileRefusal refusal;
    refusal.kind = platform::FileRefusal::kNotRegular;
    refusal.mode = info.st_mode;
    return {"", platform::RefusalText(refusal), true};
  }
  return {path, ""};
}

std::string AppendControlFile(const std::string& path, ControlFileKind kind, uint8_t port,
                              ControlMessages& out) {
  std::vector<uint8_t> data;
  std::string problem = ReadRegularFile(path, kControlFileMostBytes, data);
  if (!problem.empty()) {
    return problem;
  }
  return AppendControlMessages(data.data(), data.size(), kind, port, out);
}

void ForgetControlFiles(const char* songPath) {
  LoadedControlFiles& loaded = Loaded();
  loaded.folder = FolderOf(songPath);
  loaded.read = false;
  loaded.messages = {};
}

const ControlMessages& LoadedControlMessages() {
  LoadedControlFiles& loaded = Loaded();
  if (loaded.read) {
    return loaded.messages;
  }
  loaded.read = true;
  ControlFileName names[3];
  const int count = HeaderNames(names);
  for (int i = 0; i < count; ++i) {
    const std::string name = ControlFileNameText(names[i].name);
    if (name.empty()) {
      continue;
    }
    const ControlFileLookup lookup = FindControlFile(loaded.folder, name);
    const std::string problem =
        lookup.path.empty()
            ? lookup.problem
            : AppendControlFile(lookup.path, names[i].kind, names[i].port, loaded.messages);
    if (!problem.empty()) {
      platform::Log(platform::LogLevel::kWarning,
                    "control file %s (%s, port %c) %s; the song plays without it",
                    Printable(name).c_str(), KindName(names[i].kind),
                    names[i].port == 0 ? 'A' : 'B', problem.c_str());
    }
  }
  return loaded.messages;
}

std::vector<ControlFileStatus> NamedControlFiles() {
  std::vector<ControlFileStatus> named;
  ControlFileName names[3];
  const int count = HeaderNames(names);
  for (int i = 0; i < count; ++i) {
    const std::string name = ControlFileNameText(names[i].name);
    if (!name.empty()) {
      const ControlFileLookup lookup = FindControlFile(Loaded().folder, name);
      named.push_back({names[i].kind, names[i].port, name, lookup.path,
                       lookup.there ? lookup.problem : std::string()});
    }
  }
  return named;
}

}  // namespace taktor::engine
