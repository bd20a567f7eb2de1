/*
 * Narrows the platform's integer scanner to 16-bit values, turning null text, missing digits and
 * out-of-range numbers into one nullptr result.
 */
#include "player/core/text/parse_int.h"

#include "platform/integer_text.h"

namespace taktor::player {

const char* ParseInt(const char* text, int16_t* value) {
  if (text == nullptr) {
    return nullptr;
  }
  const platform::ScannedInteger n =
      platform::ScanInteger(text, {.hex = true, .blanksAfterSign = true});
  if (n.digits == 0 || !n.FitsInt16()) {
    return nullptr;
  }
  *value = n.Int16();
  return platform::SkipBlanks(n.end);
}

}  // namespace taktor::player
