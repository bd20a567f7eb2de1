// Checks that a caller's pointer refers to writable memory, without touching it.
#pragma once

#include <cstddef>

namespace taktor::platform {

// False for null and for any byte of [p, p + size) that is not mapped writable.
bool IsWritablePointer(const void* p, size_t size);

}  // namespace taktor::platform
