/*
 * Picks the text for a binding result from a fixed table, a fixed sentence or the player's
 * strings, and measures it or copies it into the caller's buffer.
 */
#include "player/core/binding/engine_error_text.h"

#include <cstring>

#include "player/core/binding/load_error_texts.h"
#include "player/core/player_strings.h"
#include "player/core/text/shift_jis.h"
#include "taktor/taktor_ex.h"

namespace taktor::player {

size_t EngineErrorText(uint16_t /*client*/, int code, char* buffer, size_t bufferSize) {
  const int reason = code - ERR_LOAD_LIBRARY_BASE;
  const char* text = nullptr;
  if (reason >= 0 && reason <= 21) {
    text = kLoadErrorTexts[reason];
  } else if (code == ERR_DRIVER_LIBRARY) {
    // String 30012 is an export name; a failed binding gets a sentence of its own.
    text = kMsgEngineNotBound;
  } else if (reason > 31) {
    if (buffer == nullptr) {
      char probe[kMessageBufferSize];
      return LoadPlayerString(static_cast<uint16_t>(code), probe, sizeof probe);
    }
    LoadPlayerString(static_cast<uint16_t>(code), buffer, bufferSize);
    return bufferSize == 0 ? 0 : std::strlen(buffer);
  } else {
    text = kLoadErrorTexts[kUnknownLoadErrorIndex];
  }

  if (buffer == nullptr) {
    return std::strlen(text);
  }
  if (bufferSize == 0) {
    return 0;
  }
  size_t remaining = bufferSize;
  char* out = buffer;
  const char* in = text;
  // One byte stays reserved for the NUL, which the result does not count: "abcdef" with bufferSize
  // 4 takes remaining from 4 to 1 and returns 3.
  while (remaining > 1 && *in != '\0') {
    if (IsLeadByte(*in)) {
      // A pair needs two bytes and the NUL, so with 2 remaining the lead byte is left out too.
      if (remaining < 3) {
        break;
      }
      *out++ = *in++;
      --remaining;
    }
    *out++ = *in++;
    --remaining;
  }
  *out = '\0';
  return bufferSize - remaining;
}

}  // namespace taktor::player
