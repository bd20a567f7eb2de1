// Writability check against the process's own mapping table (/proc/self/maps): the memory is
// never touched, so an unmapped or read-only pointer costs no fault.
//
// Reading the table costs tens of microseconds, and a front end checks the same few pointers
// many times a second. So the writable ranges of the last reading are kept, adjacent ones
// merged: a range that lies inside one of them is confirmed by mincore (one system call that
// fails when any page of the range is no longer mapped) and answered at once. A range outside
// them, or one whose pages have gone, reads the table again; so does every refused pointer.
#include "platform/memory_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace taktor::platform {
namespace {

struct Range {
  uintptr_t start;
  uintptr_t end;  // one past the last byte
};

// Reads "start-end perms ..." at the start of a maps line.
bool ParseMapping(const char* line, uintptr_t* start, uintptr_t* end, bool* writable) {
  unsigned long long first = 0;
  unsigned long long last = 0;
  char perms[5] = {};
  if (std::sscanf(line, "%llx-%llx %4s", &first, &last, perms) != 3) {
    return false;
  }
  *start = static_cast<uintptr_t>(first);
  *end = static_cast<uintptr_t>(last);
  *writable = perms[1] == 'w';
  return true;
}

// The writable mappings in ascending order, those that follow each other without a gap merged
// into one range. False when the table cannot be read.
bool ReadWritableRanges(std::vector<Range>* ranges) {
  ranges->clear();
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) {
    return false;
  }
  char line[512];
  bool atLineStart = true;
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    const bool lineStart = atLineStart;
    atLineStart = std::strchr(line, '\n') != nullptr;
    if (!lineStart) {
      continue;  // the rest of an overlong line (a long path name)
    }
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool writable = false;
    if (!ParseMapping(line, &start, &end, &writable) || !writable || end <= start) {
      continue;
    }
    if (!ranges->empty() && ranges->back().end == start) {
      ranges->back().end = end;
    } else {
      ranges->push_back({start, end});
    }
  }
  std::fclose(maps);
  return true;
}

// Whether [begin, last] lies inside one range of the sorted list.
bool Covered(const std::vector<Range>& ranges, uintptr_t begin, uintptr_t last) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), begin,
                             [](uintptr_t a, const Range& r) { return a < r.start; });
  if (it == ranges.begin()) {
    return false;
  }
  --it;
  return begin >= it->start && last < it->end;
}

// Whether every page of [begin, last] is still mapped. mincore answers ENOMEM for a page that
// is not; it neither touches nor faults the memory.
bool StillMapped(uintptr_t begin, uintptr_t last) {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  constexpr uintptr_t kPagesPerCall = 64;
  unsigned char residency[kPagesPerCall];
  uintptr_t at = begin & ~(page - 1);
  const uintptr_t lastPage = last & ~(page - 1);
  for (;;) {
    const uintptr_t pages = std::min<uintptr_t>(kPagesPerCall, (lastPage - at) / page + 1);
    if (mincore(reinterpret_cast<void*>(at), pages * page, residency) != 0) {
      return false;
    }
    if (lastPage - at < pages * page) {
      return true;
    }
    at += pages * page;
  }
}

class WritableRangeCache {
 public:
  bool Check(uintptr_t begin, uintptr_t last) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Covered(ranges_, begin, last) && StillMapped(begin, last)) {
      return true;
    }
    if (!ReadWritableRanges(&ranges_)) {
      return false;
    }
    return Covered(ranges_, begin, last);
  }

 private:
  std::mutex mutex_;
  std::vector<Range> ranges_;
};

}  // namespace

bool IsWritablePointer(const void* p, size_t size) {
  if (p == nullptr) {
    return false;
  }
  if (size == 0) {
    return true;
  }
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
  if (size - 1 > UINTPTR_MAX - begin) {
    return false;  // the range wraps around
  }
  const uintptr_t last = begin + (size - 1);
  static WritableRangeCache cache;
  try {
    return cache.Check(begin, last);
  } catch (...) {  // no memory for the table: refuse rather than guess
    return false;
  }
}

}  // namespace taktor::platform
