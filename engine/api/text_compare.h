// Byte strings in the system code page (Shift-JIS): comparison ignoring the case of ASCII
// letters and bounded copies, both without splitting a double-byte character.
#pragma once

#include <cstddef>

namespace taktor::engine {

// <0, 0 or >0 like strcmp, with ASCII letters compared as lower case; the second byte of a
// double-byte character is compared as it stands.
int CompareTextNoCase(const char* a, const char* b);
// Copies at most size - 1 bytes of `src` and a NUL into `dst` (size > 0); a double-byte
// character that does not fit whole, or lacks its second byte, is left out.
void CopyTextTruncated(char* dst, const char* src, size_t size);

}  // namespace taktor::engine
