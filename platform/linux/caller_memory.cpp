// The copies go through process_vm_writev and process_vm_readv on the process itself: the kernel
// walks the page tables with the protections as they are at that moment and answers EFAULT for
// a page that cannot be written (or read), so no check can go stale between it and the access.
// Where the calls are not allowed (a sandbox's system call filter: ENOSYS, EPERM), a write falls
// back to the mapping-table check and a plain copy, a read to a plain copy.
#include "platform/caller_memory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/memory_check.h"

namespace taktor::platform {
namespace {

std::atomic<bool> g_unavailable{false};

enum class Copied { kAll, kFault, kNotAllowed };

Copied Transfer(void* local, const void* remote, size_t n, bool write) {
  if (g_unavailable.load(std::memory_order_relaxed)) {
    return Copied::kNotAllowed;
  }
  const iovec mine{local, n};
  const iovec theirs{const_cast<void*>(remote), n};
  size_t done = 0;
  while (done < n) {
    const iovec a{static_cast<char*>(mine.iov_base) + done, n - done};
    const iovec b{static_cast<char*>(theirs.iov_base) + done, n - done};
    const ssize_t r = write ? process_vm_writev(getpid(), &a, 1, &b, 1, 0)
                            : process_vm_readv(getpid(), &a, 1, &b, 1, 0);
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == ENOSYS || errno == EPERM) {
        g_unavailable.store(true, std::memory_order_relaxed);
        return Copied::kNotAllowed;
      }
      return Copied::kFault;
    }
    if (r == 0) {
      return Copied::kFault;  // a page past the first could not be reached
    }
    done += static_cast<size_t>(r);
  }
  return Copied::kAll;
}

}  // namespace

bool CopyToCaller(void* to, const void* from, size_t n) {
  if (to == nullptr) {
    return false;
  }
  if (n == 0) {
    return true;
  }
  const Copied copied = Transfer(const_cast<void*>(from), to, n, true);
  if (copied != Copied::kNotAllowed) {
    return copied == Copied::kAll;
  }
  if (!IsWritablePointer(to, n)) {
    return false;
  }
  std::memcpy(to, from, n);
  return true;
}

bool CopyFromCaller(void* to, const void* from, size_t n) {
  if (from == nullptr) {
    return false;
  }
  if (n == 0) {
    return true;
  }
  const Copied copied = Transfer(to, from, n, false);
  if (copied != Copied::kNotAllowed) {
    return copied == Copied::kAll;
  }
  std::memcpy(to, from, n);
  return true;
}

StringRead CopyStringFromCaller(const char* from, size_t most, std::string* out) {
  out->clear();
  if (from == nullptr) {
    return StringRead::kUnreadable;
  }
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Page by page: the bytes after the NUL may lie in a page that cannot be read.
  char chunk[4096];
  uintptr_t at = reinterpret_cast<uintptr_t>(from);
  while (out->size() <= most) {
    const size_t toPageEnd = page - (at & (page - 1));
    const size_t n = std::min({toPageEnd, sizeof chunk, most + 1 - out->size()});
    if (!CopyFromCaller(chunk, reinterpret_cast<const void*>(at), n)) {
      return StringRead::kUnreadable;
    }
    const void* nul = std::memchr(chunk, '\0', n);
    if (nul != nullptr) {
      out->append(chunk, static_cast<size_t>(static_cast<const char*>(nul) - chunk));
      return StringRead::kRead;
    }
    out->append(chunk, n);
    at += n;
  }
  return StringRead::kTooLong;
}

}  // namespace taktor::platform
