/*
 * Drains standard input into a temporary .rcp file on the first call and returns the same path on
 * later ones. Function-local statics keep the path and the outcome, and the destructor of
 * StdinCopy removes the file at normal exit.
 */
#include "cli/stdin_song.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/temporary_files.h"

namespace taktor::cli {
namespace {

// Far more than any song; a stream beyond it is no song.
constexpr size_t kMaxBytes = size_t{64} << 20;

struct StdinCopy {
  std::string path;
  int slot = -1;
  ~StdinCopy() {
    if (path.empty()) {
      return;
    }
    std::remove(path.c_str());
    platform::UnregisterTemporaryFile(slot);
  }
};

bool Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "taktor-cli: standard input: %s %s: %s\n", what, path.c_str(),
               std::strerror(errno));
  return false;
}

bool Copy(StdinCopy& copy) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/taktor-stdin-XXXXXX.rcp";
  // The 4 is the length of ".rcp", which mkstemps leaves alone while it fills in the X's before
  // it.
  const int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) {
    return Fail("cannot create", pattern);
  }
  copy.path = pattern;
  copy.slot = platform::RegisterTemporaryFile(pattern);
  char buffer[1 << 16];
  size_t total = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) {
      break;
    }
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      close(fd);
      return Fail("cannot read into", pattern);
    }
    total += static_cast<size_t>(n);
    // Tested before the write: exactly 64 MiB passes, one byte more fails.
    if (total > kMaxBytes) {
      close(fd);
      std::fprintf(stderr, "taktor-cli: standard input: more than 64 MiB is no song\n");
      return false;
    }
    // write may take fewer bytes than asked, so the rest is offered again from `done`.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(fd, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) {
        continue;
      }
      if (w < 0) {
        close(fd);
        return Fail("cannot write", pattern);
      }
      done += w;
    }
  }
  // A delayed write error may surface at close.
  return close(fd) == 0 || Fail("cannot write", pattern);
}

}  // namespace

std::string StdinSongPath() {
  static StdinCopy copy;
  // Needs `copy` built first; a failure is remembered too, so standard input is not read again.
  static const bool ok = Copy(copy);
  return ok ? copy.path : "";
}

}  // namespace taktor::cli
