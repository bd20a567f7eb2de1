#include "platform/cp932_to_utf8.h"

#include <errno.h>
#include <iconv.h>

#include <vector>

namespace taktor::platform {

std::string Cp932ToUtf8(const char* bytes, size_t n) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without a converter, keep the ASCII and mark the rest.
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
  }
  std::vector<char> buffer(n * 4 + 16);
  char* in = const_cast<char*>(bytes);
  size_t inLeft = n;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.data(), outPtr - buffer.data());
    if (r != static_cast<size_t>(-1)) {
      break;
    }
    if (errno == EILSEQ) {
      out.push_back('?');
      ++in;
      --inLeft;
    } else if (errno == EINVAL) {
      break;  // a lead byte without its trail byte at the very end
    }
    // E2BIG cannot happen with four output bytes per input byte; loop again if it does.
  }
  iconv_close(cd);
  return out;
}

}  // namespace taktor::platform
