// The engine's result codes as the terminal front end reports them: the player's texts.
#pragma once

#include "player/core/text/result_text.h"

namespace taktor::cli {

using player::LoadRefusalText;
using player::PlayRefusalText;
using player::ResultText;

}  // namespace taktor::cli
