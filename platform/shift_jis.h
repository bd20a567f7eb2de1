// Double-byte characters of the Shift-JIS code page (CP932), in which song texts, device names,
// file names and the player's Japanese texts are stored: comparisons, copies and keys must never
// split one. The one lead-byte test of every layer.
#pragma once

namespace taktor::platform {

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool IsLeadByte(char c) {
  return IsLeadByte(static_cast<unsigned char>(c));
}

}  // namespace taktor::platform
