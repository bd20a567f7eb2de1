// The texts shown when the system's loader refuses the engine library: one per loader failure
// reason 0 to 21, and a last one for any other reason. Japanese, in Shift-JIS.
#pragma once

#include <cstddef>

namespace taktor::player {

constexpr size_t kLoadErrorTextCount = 23;
constexpr size_t kUnknownLoadErrorIndex = 22;
extern const char* const kLoadErrorTexts[kLoadErrorTextCount];

}  // namespace taktor::player
