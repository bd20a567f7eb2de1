// Writing a file so that nothing is clobbered or lost: the bytes go to an exclusive temporary file
// beside the target (created as mkstemp does, so that nothing planted under its name can redirect
// the write), and Commit renames it over the target only when everything was written. A failure,
// an Abandon, the destructor and every signal whose default action ends the process (where the
// program leaves it at its default; SIGKILL aside) remove the temporary file and leave the
// target as it was. The temporary file is ".NAME.XXXXXX" in the target's folder.
//
// What the target is decides where the bytes go:
// - a symbolic link is followed to the file it names, so the link stays a link;
// - a missing file or a regular file is replaced by rename (a new file gets the usual mode, a
//   replaced one keeps its mode); a file the user may not write is refused (as cp refuses it),
//   and one in a folder the user may not write is written where it stands, from a temporary file
//   of the system's temporary folder, once it is complete;
// - a character device or a FIFO (`/dev/stdout`, a pipe) is written straight into;
// - anything else (a folder, a socket, a block device) is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace taktor::platform {

class SafeFile {
 public:
  static constexpr uint64_t kNoLimit = ~uint64_t{0};

  SafeFile() = default;
  ~SafeFile();  // abandons what was not committed
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Opens `target` for writing as described above. False with Error() set when it cannot.
  bool Open(const std::string& target);
  // Appends `n` bytes. A write that would take the file past the size limit writes nothing and
  // fails with LimitReached() set.
  bool Write(const void* data, size_t n);
  // Overwrites bytes already written (a header brought up to date); only where Seekable().
  bool WriteAt(uint64_t offset, const void* data, size_t n);
  // Makes the file complete: flushes it to the disk and renames it over the target (or closes
  // the device). False with Error() set when that fails; the temporary file is then removed.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

  // The most bytes the file may hold (default: no limit).
  void SetSizeLimit(uint64_t bytes) { limit_ = bytes; }
  bool LimitReached() const { return limitReached_; }

  bool IsOpen() const { return fd_ >= 0; }
  // False for a FIFO or a terminal: bytes can only be appended.
  bool Seekable() const { return seekable_; }
  // True when the bytes go straight into a device or FIFO.
  bool Direct() const { return direct_; }
  uint64_t Size() const { return size_; }
  // The target as given to Open.
  const std::string& Target() const { return target_; }
  // "PATH: reason" of the last failure; empty when nothing failed.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& path, int error);
  bool WriteFully(const void* data, size_t n, uint64_t offset, bool append);
  void CloseDescriptor();
  bool CopyIntoDestination();

  int fd_ = -1;
  std::string target_;
  std::string destination_;  // the target with its symbolic links followed
  std::string temporary_;    // empty when writing straight into the destination
  int slot_ = -1;            // registration of the temporary file for the signal cleanup
  bool direct_ = false;
  bool inPlace_ = false;  // the temporary file is elsewhere; Commit copies it into the target
  bool seekable_ = false;
  unsigned mode_ = 0;
  uint64_t size_ = 0;
  uint64_t limit_ = kNoLimit;
  bool limitReached_ = false;
  std::string error_;
};

// Writes `bytes` to `target` through a SafeFile; false with `*error` ("PATH: reason") set.
bool WriteFileSafely(const std::string& target, const void* bytes, size_t n,
                     std::string* error = nullptr);

}  // namespace taktor::platform
