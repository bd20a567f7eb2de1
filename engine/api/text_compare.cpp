/*
 * Compares and copies Shift-JIS text by whole characters, so that a two-byte character is neither
 * case-folded nor cut in half.
 */
#include "engine/api/text_compare.h"

#include "platform/shift_jis.h"

namespace taktor::engine {
namespace {

using platform::IsLeadByte;

unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

int CompareTextNoCase(const char* a, const char* b) {
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  while (true) {
    // A trail byte can equal an ASCII letter: folded, 0x83 0x41 and 0x83 0x61 would compare equal.
    // Both trail bytes must be nonzero, or the step of two would pass a terminator.
    const bool pair = IsLeadByte(*p) && IsLeadByte(*q) && *p == *q && p[1] != 0 && q[1] != 0;
    if (pair) {
      // Same lead byte: the trail bytes decide as they stand.
      if (p[1] != q[1]) {
        return p[1] < q[1] ? -1 : 1;
      }
      p += 2;
      q += 2;
      continue;
    }
    const unsigned char x = Fold(*p);
    const unsigned char y = Fold(*q);
    if (x != y) {
      return x < y ? -1 : 1;
    }
    if (x == 0) {
      return 0;
    }
    ++p;
    ++q;
  }
}

void CopyTextTruncated(char* dst, const char* src, size_t size) {
  size_t i = 0;
  while (src[i] != '\0') {
    const bool lead = IsLeadByte(static_cast<unsigned char>(src[i]));
    if (lead && src[i + 1] == '\0') {
      break;  // a lead byte without its second byte is no character
    }
    const size_t width = lead ? 2 : 1;
    // One byte stays free for the terminator, so size must be at least 1. With size 4, a two-byte
    // character at i = 2 is dropped whole, since 4 > 3.
    if (i + width > size - 1) {
      break;
    }
    for (size_t k = 0; k < width; ++k) {
      dst[i + k] = src[i + k];
    }
    i += width;
  }
  dst[i] = '\0';
}

}  // namespace taktor::engine
