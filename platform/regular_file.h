// Opening and reading a file that must be a regular one (a song, a queue file, a settings file, a
// control file, a SoundFont) without ever waiting, and up to a limit that fits its kind.
#pragma once

#include <cstddef>
#include <string>

namespace taktor::platform {

// Why a file was not read.
struct FileRefusal {
  enum Kind { kNone, kCannotOpen, kNotRegular, kTooLarge, kCannotRead };
  Kind kind = kNone;
  int error = 0;      // errno of a failed open or read
  unsigned mode = 0;  // the file's type bits (st_mode) when it is not a regular file
  size_t limit = 0;   // the limit a file too large went past
  explicit operator bool() const { return kind != kNone; }
};

// Opens `path` for reading. The open itself never waits (a FIFO without a writer would block an
// ordinary open), and anything but a regular file is refused before a byte is read. Returns the
// descriptor, in blocking mode, or -1 with the reason in `*refusal` (when given); errno then
// holds the failed open's reason too, or 0 for a file that is not a regular one.
int OpenRegularFile(const char* path, FileRefusal* refusal = nullptr);

// The whole of the regular file `path`, at most `limit` bytes: a larger one is refused as it
// stands, before it is read (and one that grows past the limit while it is read). False with the
// reason in `*refusal`.
bool ReadRegularFile(const char* path, size_t limit, std::string* text, FileRefusal* refusal);

// The reason as a sentence's end: "cannot be opened: No such file or directory", "is a FIFO, not
// a regular file", "is larger than 65535 bytes", "cannot be read: Input/output error".
std::string RefusalText(const FileRefusal& refusal);

// The most a settings file may hold.
constexpr size_t kSettingsFileMostBytes = size_t{1} << 20;

}  // namespace taktor::platform
