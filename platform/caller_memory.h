// Copies to and from memory a caller handed over (a result pointer, an input array, a path), in
// one step that fails instead of faulting: a page that was writable when it was checked and has
// since been made read-only or unmapped gives false, not SIGSEGV.
#pragma once

#include <cstddef>
#include <string>

namespace taktor::platform {

// Writes `n` bytes of `from` to the caller's `to`. False (maybe after part of it) when any byte of
// the destination is not writable, or `to` is null.
bool CopyToCaller(void* to, const void* from, size_t n);

// Reads `n` bytes of the caller's `from` into `to`. False when any of them is not readable.
bool CopyFromCaller(void* to, const void* from, size_t n);

// Reads the caller's NUL-terminated string at `from` (at most `most` bytes before the NUL) into
// `out`: kUnreadable when a byte up to its end cannot be read (or `from` is null), kTooLong when
// no NUL comes within `most` + 1 bytes.
enum class StringRead { kRead, kUnreadable, kTooLong };
StringRead CopyStringFromCaller(const char* from, size_t most, std::string* out);

}  // namespace taktor::platform
