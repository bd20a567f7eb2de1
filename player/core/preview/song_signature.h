// The song forms as their first bytes tell them, and where each keeps its header fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/core/preview/song_preview.h"

namespace taktor::player {

inline constexpr size_t kSignatureSize = 32;

struct HeaderLayout {
  size_t headerSize;
  size_t titleAt, titleSize;
  size_t memoAt, memoLineSize;
};

inline constexpr HeaderLayout kRcpLayout = {1414, 32, 64, 96, 28};
inline constexpr HeaderLayout kRcp3Layout = {3224, 32, 128, 160, 30};

// The form whose 32-byte signature `bytes` starts with (kUnknown for any other).
SongFormat FormatOfSignature(const uint8_t* bytes, size_t size);

// The track count the header of `format` gives (`header` holds at least its layout's size):
// RCP byte 486 (36, else 18 as in the oldest files), RCP3.0 the word at 520 (18 or 36, else 0).
int HeaderTrackCount(SongFormat format, const uint8_t* header);

}  // namespace taktor::player
