// The player keeps Shift-JIS double-byte characters whole with the platform's lead-byte test.
#pragma once

#include "platform/shift_jis.h"

namespace taktor::player {

using platform::IsLeadByte;

}  // namespace taktor::player
