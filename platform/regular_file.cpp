/*
 * Opens first and checks the type on the descriptor, so a path replaced in between cannot mislead
 * the check.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace taktor::platform {

int OpenRegularFile(const char* path, bool* notRegular) {
  if (notRegular != nullptr) {
    *notRegular = false;
  }
  // O_NOCTTY keeps a terminal from becoming the process's controlling terminal before it is
  // refused below.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    if (notRegular != nullptr) {
      *notRegular = true;
    }
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace taktor::platform
