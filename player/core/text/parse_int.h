// The player's integer parser, shared by the settings, the numeric edit control and the panels.
#pragma once

#include <cstdint>

namespace taktor::player {

// Reads one integer at the start of `text`: blanks and tabs, then either "0x"/"0X" and up to
// 0xFFFF in hexadecimal (kept as a 16-bit pattern), or an optional sign (blanks may follow it)
// and decimal digits within -32768 .. 32767. Returns the position after the number and the blanks
// behind it, or nullptr when there is no valid number; `value` is written only on success. What
// may follow the number is the caller's business.
const char* ParseInt(const char* text, int16_t* value);

}  // namespace taktor::player
