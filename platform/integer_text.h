// The one scanner of integers written as text (INI values, numeric fields): it reads the number's
// parts and says how large it is; each parser decides what a number out of its range gives
// (a failure, a clamped value, the low bits).
#pragma once

#include <cstdint>

namespace taktor::platform {

// What a text may hold besides "[blanks][sign]digits".
struct IntegerSyntax {
  bool hex = false;              // "0x"/"0X" and hexadecimal digits (either case), no sign
  bool blanksAfterSign = false;  // blanks and tabs between the sign and the digits
};

struct ScannedInteger {
  const char* end = nullptr;  // just after the last digit (after the sign when there is none)
  int digits = 0;             // 0: no number
  bool hex = false;           // read after "0x"/"0X"
  bool negative = false;      // a '-' came first
  uint32_t low = 0;           // the magnitude modulo 2^32
  bool huge = false;          // the magnitude is 2^32 or more

  // True when the magnitude is above `limit`.
  constexpr bool Above(uint32_t limit) const { return huge || low > limit; }
  // True for a number in the range of the 16-bit settings: up to 0xFFFF in hexadecimal (a 16-bit
  // pattern), -32768 to 32767 in decimal.
  constexpr bool FitsInt16() const { return !Above(hex ? 0xFFFF : (negative ? 32768 : 32767)); }
  // The number as a 16-bit value, when FitsInt16().
  constexpr int16_t Int16() const {
    if (hex) {
      return static_cast<int16_t>(static_cast<uint16_t>(low));
    }
    return static_cast<int16_t>(negative ? -static_cast<int32_t>(low) : static_cast<int32_t>(low));
  }
};

// Skips blanks and tabs.
const char* SkipBlanks(const char* text);
// Blanks and tabs, then "0x"/"0X" and hexadecimal digits when `syntax.hex` allows them, else an
// optional '-' or '+' (blanks and tabs may follow it when `syntax.blanksAfterSign`) and decimal
// digits; the digits run to the first character that is none. `text` is not null.
ScannedInteger ScanInteger(const char* text, IntegerSyntax syntax);

}  // namespace taktor::platform
