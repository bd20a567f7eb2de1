// Song texts (titles, memos, comments) are Shift-JIS bytes; the terminal wants UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace taktor::player {

// Decodes `n` bytes of CP932 text into UTF-8. A byte sequence that is not valid CP932 becomes
// '?', and a double-byte character cut off at the end is dropped; decoding never fails.
std::string Cp932ToUtf8(const char* bytes, size_t n);

}  // namespace taktor::player
