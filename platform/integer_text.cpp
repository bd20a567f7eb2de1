/*
 * Reads one integer from text by skipping blanks, taking a hexadecimal prefix or a sign, and
 * accumulating digits until DigitValue returns -1.
 */
#include "platform/integer_text.h"

namespace taktor::platform {
namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (hex && c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (hex && c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  return text;
}

ScannedInteger ScanInteger(const char* text, IntegerSyntax syntax) {
  ScannedInteger n;
  const char* p = SkipBlanks(text);
  // Tested before the sign, so "-0x10" reads as a negative decimal 0 and stops at the 'x'.
  if (syntax.hex && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    n.hex = true;
    p += 2;
  } else if (*p == '-' || *p == '+') {
    n.negative = *p == '-';
    ++p;
    if (syntax.blanksAfterSign) {
      p = SkipBlanks(p);
    }
  }
  const uint64_t base = n.hex ? 16 : 10;
  for (int d = DigitValue(*p, n.hex); d >= 0; d = DigitValue(*++p, n.hex)) {
    // The 64-bit product cannot overflow; "4294967296" ends with low 0 and huge set, which later
    // digits never clear.
    const uint64_t wide = n.low * base + static_cast<uint64_t>(d);
    n.huge = n.huge || wide > UINT32_MAX;
    n.low = static_cast<uint32_t>(wide);
    ++n.digits;
  }
  n.end = p;
  return n;
}

}  // namespace taktor::platform
