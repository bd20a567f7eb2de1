// Double-byte characters of the Shift-JIS code page, in which titles, device names and the
// player's Japanese texts are stored: copies and keys must never split one.
#pragma once

#include <cstdint>

namespace taktor::player {

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool IsLeadByte(char c) {
  const auto b = static_cast<uint8_t>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace taktor::player
