/*
 * Reads one folder into sorted lists of names, either on the calling thread or on a detached one
 * that the caller polls against a clock. In the second case both sides hold one shared block,
 * whose mutex guards the result and its flag. The thread stores the listing before it raises the
 * flag, so a caller that sees the flag may move the listing out. After a timeout the caller only
 * drops its reference.
 */
#include "player/core/browser/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace taktor::player {
namespace {

// What the reading thread and the waiting caller share; whoever finishes last frees it.
struct PendingReading {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  FolderListing listing;
};

constexpr uint32_t kWaitSliceMs = 5;

}  // namespace

FolderListing ReadFolder(const std::string& path) {
  FolderListing listing;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    listing.status =
        errno == EACCES || errno == EPERM ? FolderStatus::kDenied : FolderStatus::kMissing;
    return listing;
  }
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') {
      continue;
    }
    // stat, not open: the entry's type without touching what it is.
    struct stat st {};
    // Flag 0 follows links: a link to a folder counts as a folder, and a broken link fails here
    // and is skipped.
    if (fstatat(fd, entry->d_name, &st, 0) != 0) {
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      listing.folders.push_back(name);
    } else if (S_ISREG(st.st_mode)) {
      listing.files.push_back(name);
    }
  }
  closedir(dir);
  std::sort(listing.folders.begin(), listing.folders.end());
  std::sort(listing.files.begin(), listing.files.end());
  listing.status = FolderStatus::kReadable;
  return listing;
}

FolderListing ListFolder(const std::string& path, uint32_t limitMs, platform::Clock& clock,
                         const FolderReader& reader) {
  auto pending = std::make_shared<PendingReading>();
  // path and reader are captured by value because the thread may outlive this call and its
  // arguments.
  std::thread([pending, path, reader] {
    // Read before locking, so that a reader that hangs never holds the mutex the caller needs for
    // its timeout.
    FolderListing listing = reader(path);
    std::lock_guard lock(pending->mutex);
    pending->listing = std::move(listing);
    pending->finished = true;
    pending->done.notify_all();
  }).detach();
  const uint32_t start = clock.NowMs();
  std::unique_lock lock(pending->mutex);
  for (;;) {
    if (pending->done.wait_for(lock, std::chrono::milliseconds(1),
                               [&] { return pending->finished; })) {
      return std::move(pending->listing);
    }
    // Unsigned subtraction survives a wrap of the clock: start 0xFFFFFFF0 and now 0x10 give 32 ms.
    if (clock.NowMs() - start >= limitMs) {
      FolderListing late;
      late.status = FolderStatus::kNoAnswer;
      return late;
    }
    lock.unlock();
    clock.SleepMs(kWaitSliceMs);
    lock.lock();
  }
}

}  // namespace taktor::player
