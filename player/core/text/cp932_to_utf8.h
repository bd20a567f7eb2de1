// The player decodes song texts with the platform's CP932 decoder.
#pragma once

#include "platform/cp932_to_utf8.h"

namespace taktor::player {

using platform::Cp932ToUtf8;

}  // namespace taktor::player
