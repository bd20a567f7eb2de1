// Song texts (titles, memos, comments, file names) are Shift-JIS bytes; the terminal, the window
// and today's file systems want UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace taktor::platform {

// Decodes `n` bytes of CP932 text into UTF-8. A byte sequence that is not valid CP932 becomes
// '?', and a double-byte character cut off at the end is dropped; decoding never fails.
std::string Cp932ToUtf8(const char* bytes, size_t n);

}  // namespace taktor::platform
