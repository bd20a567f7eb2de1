// Writability check against the process's own mapping table (/proc/self/maps): the memory is
// never touched, so an unmapped or read-only pointer costs no fault.
#include "platform/memory_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace taktor::platform {
namespace {

// Reads "start-end perms ..." at the start of a maps line.
bool ParseMapping(const char* line, uintptr_t* start, uintptr_t* end, bool* writable) {
  unsigned long long first = 0;
  unsigned long long last = 0;
  char perms[5] = {};
  if (std::sscanf(line, "%llx-%llx %4s", &first, &last, perms) != 3) return false;
  *start = static_cast<uintptr_t>(first);
  *end = static_cast<uintptr_t>(last);
  *writable = perms[1] == 'w';
  return true;
}

}  // namespace

bool IsWritablePointer(const void* p, size_t size) {
  if (p == nullptr) return false;
  if (size == 0) return true;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
  if (size - 1 > UINTPTR_MAX - begin) return false;  // the range wraps around
  const uintptr_t last = begin + (size - 1);

  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return false;
  // The table lists the mappings in ascending order; walk them from `begin` and require that
  // writable mappings follow each other without a gap up to `last`.
  uintptr_t next = begin;
  bool result = false;
  char line[512];
  bool atLineStart = true;
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    const bool lineStart = atLineStart;
    atLineStart = std::strchr(line, '\n') != nullptr;
    if (!lineStart) continue;  // the rest of an overlong line (a long path name)
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool writable = false;
    if (!ParseMapping(line, &start, &end, &writable)) continue;
    if (end <= next) continue;
    if (start > next || !writable) break;
    if (end - 1 >= last) {
      result = true;
      break;
    }
    next = end;
  }
  std::fclose(maps);
  return result;
}

}  // namespace taktor::platform
