/*
 * Recognises a song's form by its first 32 bytes and reads the track count from the offset that
 * form uses.
 */
#include "player/core/preview/song_signature.h"

#include <cstring>

namespace taktor::player {
namespace {

// The extra element takes the literal's own NUL; the 32 bytes compared include the NULs written
// out at the end.
constexpr uint8_t kRcpSignature[kSignatureSize + 1] = "RCM-PC98V2.0(C)COME ON MUSIC\r\n\0\0";
constexpr uint8_t kRcp3Signature[kSignatureSize + 1] = "COME ON MUSIC RECOMPOSER RCP3.0\0";

constexpr size_t kRcpTrackCountAt = 486;
constexpr size_t kRcp3TrackCountAt = 520;

}  // namespace

SongFormat FormatOfSignature(const uint8_t* bytes, size_t size) {
  // Keeps memcmp within `bytes` when the file was shorter than a signature.
  if (size < kSignatureSize) {
    return SongFormat::kUnknown;
  }
  if (std::memcmp(bytes, kRcpSignature, kSignatureSize) == 0) {
    return SongFormat::kRcp;
  }
  if (std::memcmp(bytes, kRcp3Signature, kSignatureSize) == 0) {
    return SongFormat::kRcp3;
  }
  return SongFormat::kUnknown;
}

int HeaderTrackCount(SongFormat format, const uint8_t* header) {
  switch (format) {
    case SongFormat::kRcp:
      return header[kRcpTrackCountAt] == 36 ? 36 : 18;
    case SongFormat::kRcp3: {
      // Low byte first: 0x24 0x00 gives 36.
      const int count = header[kRcp3TrackCountAt] | (header[kRcp3TrackCountAt + 1] << 8);
      return count == 18 || count == 36 ? count : 0;
    }
    case SongFormat::kUnknown:
      break;
  }
  return 0;
}

}  // namespace taktor::player
