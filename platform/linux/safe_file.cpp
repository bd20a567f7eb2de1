#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/linux/temporary_files.h"

namespace taktor::platform {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on nested symbolic links

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new file `prefix` + six random characters, registered for removal by a terminating
// signal before it exists: a signal at any moment leaves nothing behind (made first and then
// registered, a signal between the two would leave the file). -1 with errno on failure.
int CreateRegisteredTemporary(const std::string& prefix, std::string* path, int* slot) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr uint64_t kCount = sizeof kChars - 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
      bits =
          static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(attempt);
    }
    std::string name = prefix;
    for (int i = 0; i < 6; ++i, bits /= kCount) {
      name += kChars[bits % kCount];
    }
    *slot = RegisterTemporaryFile(name);
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *path = name;
      return fd;
    }
    const int error = errno;
    UnregisterTemporaryFile(*slot);
    *slot = -1;
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// `path` with every symbolic link at its end followed; false (errno set) for a loop or an
// unreadable link. A path that does not exist is its own end.
bool FollowLinks(std::string path, std::string* end) {
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *end = path;
      return true;
    }
    std::string link(4096, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) {
      return false;
    }
    if (static_cast<size_t>(n) >= link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(n));
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// The mode a new file gets: 0666 less the process's umask, read without changing it.
unsigned NewFileMode() {
  unsigned mask = 022;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

}  // namespace

SafeFile::~SafeFile() {
  Abandon();
}

bool SafeFile::Fail(const std::string& path, int error) {
  error_ = path + ": " + std::strerror(error);
  return false;
}

bool SafeFile::Open(const std::string& target) {
  Abandon();
  target_ = target;
  error_.clear();
  size_ = 0;
  limitReached_ = false;
  if (target.empty()) {
    return Fail(target, ENOENT);
  }

  // The kernel follows every link, the ones of /proc/self/fd included, which lead to pipes and
  // terminals that have no path of their own: those are written where the target leads.
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    return Fail(target, errno);
  }
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    fd_ = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
      return Fail(target, errno);
    }
    direct_ = true;
    // A device or pipe is written where it stands; only a regular file behind it can seek.
    struct stat opened {};
    seekable_ = fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode);
    return true;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    return Fail(target, EISDIR);
  }
  if (exists && !S_ISREG(st.st_mode)) {
    error_ = target + ": not a regular file, a character device or a FIFO";
    return false;
  }
  // A regular file, or none yet: replaced, or created, where the links lead.
  if (!FollowLinks(target, &destination_)) {
    return Fail(target, errno);
  }
  mode_ = exists ? (st.st_mode & 07777) : NewFileMode();
  // A file the user may not write is not replaced, although its folder would let a rename do
  // it (as cp refuses it).
  if (exists && access(destination_.c_str(), W_OK) != 0) {
    return Fail(target, errno);
  }

  inPlace_ = false;
  fd_ = CreateRegisteredTemporary(FolderOf(destination_) + "/." + NameOf(destination_) + ".",
                                  &temporary_, &slot_);
  if (fd_ < 0 && exists && errno == EACCES) {
    // The folder may not be written, the file may: the bytes go to a temporary file of the
    // system's temporary folder, and Commit writes them into the file where it stands.
    const char* tmp = std::getenv("TMPDIR");
    fd_ = CreateRegisteredTemporary(std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                                        "/.taktor-" + NameOf(destination_) + ".",
                                    &temporary_, &slot_);
    inPlace_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    return Fail(target, error);
  }
  fchmod(fd_, mode_);
  direct_ = false;
  seekable_ = true;
  return true;
}

bool SafeFile::WriteFully(const void* data, size_t n, uint64_t offset, bool append) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = append
                          ? write(fd_, bytes + done, n - done)
                          : pwrite(fd_, bytes + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Fail(target_, errno);
    }
    if (w == 0) {
      return Fail(target_, ENOSPC);
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

bool SafeFile::Write(const void* data, size_t n) {
  if (fd_ < 0) {
    return Fail(target_, EBADF);
  }
  if (size_ > limit_ || n > limit_ - size_) {
    limitReached_ = true;
    error_ = target_ + ": the file would grow beyond " + std::to_string(limit_) + " bytes";
    return false;
  }
  if (!WriteFully(data, n, 0, true)) {
    return false;
  }
  size_ += n;
  return true;
}

bool SafeFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  if (fd_ < 0) {
    return Fail(target_, EBADF);
  }
  if (!seekable_) {
    return Fail(target_, ESPIPE);
  }
  return WriteFully(data, n, offset, false);
}

void SafeFile::CloseDescriptor() {
  if (fd_ >= 0) {
    close(fd_);
  }
  fd_ = -1;
}

bool SafeFile::Commit() {
  if (fd_ < 0) {
    return error_.empty() ? Fail(target_, EBADF) : false;
  }
  if (direct_) {
    const int closed = close(fd_);
    fd_ = -1;
    return closed == 0 || errno == EINTR || Fail(target_, errno);
  }
  if (fdatasync(fd_) != 0 && errno != EINVAL) {
    const int error = errno;
    Abandon();
    return Fail(target_, error);
  }
  if (close(fd_) != 0 && errno != EINTR) {
    const int error = errno;
    fd_ = -1;
    Abandon();
    return Fail(target_, error);
  }
  fd_ = -1;
  if (inPlace_) {
    return CopyIntoDestination();
  }
  // Only a regular file is replaced: something else put there since Open stays.
  struct stat st {};
  if (lstat(destination_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Abandon();
    error_ = target_ + ": no longer a regular file; left as it is";
    return false;
  }
  if (rename(temporary_.c_str(), destination_.c_str()) != 0) {
    const int error = errno;
    Abandon();
    return Fail(target_, error);
  }
  UnregisterTemporaryFile(slot_);
  slot_ = -1;
  temporary_.clear();
  return true;
}

// The complete temporary file is copied into the destination where it stands (its folder may
// not be written); a failure on the way leaves it cut short, and says so.
bool SafeFile::CopyIntoDestination() {
  const int from = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  const int to = open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  struct stat st {};
  int error = 0;
  // Each step runs only when the ones before it worked, so the branches keep their order.
  if (from < 0 || to < 0) {  // NOLINT(bugprone-branch-clone)
    error = errno;
  } else if (fstat(to, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = fstat(to, &st) != 0 ? errno : EINVAL;
  } else if (ftruncate(to, 0) != 0) {
    error = errno;
  } else {
    char chunk[65536];
    for (;;) {
      const ssize_t n = read(from, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) {
        break;
      }
      size_t done = 0;
      while (done < static_cast<size_t>(n)) {
        const ssize_t w = write(to, chunk + done, static_cast<size_t>(n) - done);
        if (w < 0 && errno == EINTR) {
          continue;
        }
        if (w <= 0) {
          error = w < 0 ? errno : ENOSPC;
          break;
        }
        done += static_cast<size_t>(w);
      }
      if (error != 0) {
        break;
      }
    }
    if (error == 0 && fdatasync(to) != 0 && errno != EINVAL) {
      error = errno;
    }
  }
  if (from >= 0) {
    close(from);
  }
  if (to >= 0 && close(to) != 0 && error == 0 && errno != EINTR) {
    error = errno;
  }
  Abandon();
  if (error != 0) {
    Fail(target_, error);
    error_ += " (written in place: the file may be cut short)";
    return false;
  }
  return true;
}

void SafeFile::Abandon() {
  CloseDescriptor();
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    UnregisterTemporaryFile(slot_);
  }
  slot_ = -1;
  temporary_.clear();
  direct_ = false;
  seekable_ = false;
}

bool WriteFileSafely(const std::string& target, const void* bytes, size_t n, std::string* error) {
  SafeFile file;
  const bool ok = file.Open(target) && file.Write(bytes, n) && file.Commit();
  if (!ok && error) {
    *error = file.Error();
  }
  return ok;
}

}  // namespace taktor::platform
