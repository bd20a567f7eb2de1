/*
 * Turns the start of a string into a 16-bit integer by scanning it once: leading blanks, a choice
 * between hexadecimal and signed decimal, digits, trailing blanks. Both branches check their bound
 * after each digit, so the 32-bit accumulator cannot wrap however long the input is. A text that
 * runs out of range or has no digits fails as a whole.
 */
#include "player/core/shell/parse_int.h"

namespace taktor::player {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) {
    ++p;
  }
  return p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

const char* ParseInt(const char* text, int16_t* value) {
  if (text == nullptr) {
    return nullptr;
  }
  const char* p = SkipBlanks(text);
  // The prefix is tested before the sign, so "-0x10" takes the decimal branch, yields 0 and
  // returns the position of the "x".
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    uint32_t pattern = 0;
    int digits = 0;
    for (int d = HexDigit(*p); d >= 0; d = HexDigit(*++p)) {
      pattern = pattern * 16 + static_cast<uint32_t>(d);
      if (pattern > 0xFFFF) {
        return nullptr;
      }
      ++digits;
    }
    if (digits == 0) {
      return nullptr;
    }
    *value = static_cast<int16_t>(static_cast<uint16_t>(pattern));
    return SkipBlanks(p);
  }

  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    p = SkipBlanks(p + 1);
  }
  const uint32_t limit = negative ? 32768 : 32767;
  uint32_t magnitude = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<uint32_t>(*p - '0');
    if (magnitude > limit) {
      return nullptr;
    }
    ++digits;
  }
  if (digits == 0) {
    return nullptr;
  }
  const int32_t result =
      negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  *value = static_cast<int16_t>(result);
  return SkipBlanks(p);
}

}  // namespace taktor::player
