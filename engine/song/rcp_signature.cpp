// The checks that a file starts with the 32-byte signature of the RCP or the RCP3.0 song format.
#include <cstddef>

#include "engine/song/song_loader.h"

namespace taktor::engine {
namespace {

// "RCM-PC98V2.0(C)COME ON MUSIC" CR LF NUL NUL, every byte stored inverted so that the plain
// text never appears in the library.
constexpr uint8_t Inverted(char c) {
  return static_cast<uint8_t>(~static_cast<uint8_t>(c));
}
constexpr uint8_t kInvertedSignature[32] = {
    Inverted('R'),  Inverted('C'), Inverted('M'), Inverted('-'), Inverted('P'),  Inverted('C'),
    Inverted('9'),  Inverted('8'), Inverted('V'), Inverted('2'), Inverted('.'),  Inverted('0'),
    Inverted('('),  Inverted('C'), Inverted(')'), Inverted('C'), Inverted('O'),  Inverted('M'),
    Inverted('E'),  Inverted(' '), Inverted('O'), Inverted('N'), Inverted(' '),  Inverted('M'),
    Inverted('U'),  Inverted('S'), Inverted('I'), Inverted('C'), Inverted('\r'), Inverted('\n'),
    Inverted('\0'), Inverted('\0')};

// "COME ON MUSIC RECOMPOSER RCP3.0" NUL, stored the same way.
constexpr uint8_t kInvertedRcp3Signature[32] = {
    Inverted('C'), Inverted('O'), Inverted('M'), Inverted('E'), Inverted(' '), Inverted('O'),
    Inverted('N'), Inverted(' '), Inverted('M'), Inverted('U'), Inverted('S'), Inverted('I'),
    Inverted('C'), Inverted(' '), Inverted('R'), Inverted('E'), Inverted('C'), Inverted('O'),
    Inverted('M'), Inverted('P'), Inverted('O'), Inverted('S'), Inverted('E'), Inverted('R'),
    Inverted(' '), Inverted('R'), Inverted('C'), Inverted('P'), Inverted('3'), Inverted('.'),
    Inverted('0'), Inverted('\0')};

bool MatchesInverted(const uint8_t* header, const uint8_t (&inverted)[32]) {
  for (size_t i = 0; i < sizeof inverted; ++i) {
    if ((header[i] ^ inverted[i]) != 0xFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsRcpSignature(const uint8_t* header) {
  return MatchesInverted(header, kInvertedSignature);
}

bool IsRcp3Signature(const uint8_t* header) {
  return MatchesInverted(header, kInvertedRcp3Signature);
}

}  // namespace taktor::engine
