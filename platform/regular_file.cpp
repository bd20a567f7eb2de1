/*
 * Opens a path and checks its type through the descriptor, so that waiting is possible only once
 * the file is known to be regular. ReadRegularFile builds on OpenRegularFile and enforces the byte
 * limit twice, by the reported size and by the bytes that arrive. Failures travel as a
 * FileRefusal, which RefusalText turns into words.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace taktor::platform {
namespace {

void Refuse(FileRefusal* refusal, FileRefusal::Kind kind, int error, unsigned mode = 0,
            size_t limit = 0) {
  if (refusal != nullptr) {
    *refusal = FileRefusal{kind, error, mode, limit};
  }
}

const char* KindOfFile(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    default:
      return "not a regular file";
  }
}

}  // namespace

int OpenRegularFile(const char* path, FileRefusal* refusal) {
  Refuse(refusal, FileRefusal::kNone, 0);
  // O_NONBLOCK keeps a FIFO without a writer from blocking here, O_NOCTTY keeps a terminal from
  // becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started by
  // exec.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    Refuse(refusal, FileRefusal::kCannotOpen, error);
    errno = error;
    return -1;
  }
  struct stat info {};
  // Asking the descriptor, not the path, means the file checked is the file read, even if the path
  // is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    Refuse(refusal, FileRefusal::kCannotOpen, error);
    errno = error;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    Refuse(refusal, FileRefusal::kNotRegular, 0, info.st_mode);
    errno = 0;
    return -1;
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    Refuse(refusal, FileRefusal::kCannotOpen, error);
    errno = error;
    return -1;
  }
  return fd;
}

bool ReadRegularFile(const char* path, size_t limit, std::string* text, FileRefusal* refusal) {
  FileRefusal why;
  const int fd = OpenRegularFile(path, &why);
  if (fd < 0) {
    if (refusal != nullptr) {
      *refusal = why;
    }
    return false;
  }
  struct stat info {};
  // Refuses before `*text` is touched. If fstat fails, the loop below still holds the limit.
  if (::fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_size) > limit) {
    ::close(fd);
    Refuse(refusal, FileRefusal::kTooLarge, 0, 0, limit);
    return false;
  }
  text->clear();
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      Refuse(refusal, FileRefusal::kCannotRead, error);
      return false;
    }
    if (n == 0) {
      break;
    }
    // Checked before appending, so `*text` never exceeds the limit. With a limit of 5000, a chunk
    // of 4096 and one of 904 pass; one more byte is refused.
    if (text->size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      text->clear();
      Refuse(refusal, FileRefusal::kTooLarge, 0, 0, limit);
      return false;
    }
    text->append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  Refuse(refusal, FileRefusal::kNone, 0);
  return true;
}

std::string RefusalText(const FileRefusal& refusal) {
  switch (refusal.kind) {
    case FileRefusal::kNone:
      return {};
    case FileRefusal::kCannotOpen:
      return std::string("cannot be opened: ") + std::strerror(refusal.error);
    case FileRefusal::kNotRegular:
      // No type bits were recorded, so there is no kind to name.
      if ((refusal.mode & S_IFMT) == 0) {
        return "is not a regular file";
      }
      return std::string("is ") + KindOfFile(refusal.mode) + ", not a regular file";
    case FileRefusal::kTooLarge:
      return "is larger than " + std::to_string(refusal.limit) + " bytes";
    case FileRefusal::kCannotRead:
      return std::string("cannot be read: ") + std::strerror(refusal.error);
  }
  return {};
}

}  // namespace taktor::platform
