// The check that a file starts with the 32-byte signature of the RCP song format.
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

}  // namespace

bool IsRcpSignature(const uint8_t* header) {
  for (size_t i = 0; i < sizeof kInvertedSignature; ++i) {
    if ((header[i] ^ kInvertedSignature[i]) != 0xFF) {
      return false;
    }
  }
  return true;
}

}  // namespace taktor::engine
