// Prints a Standard MIDI File as its events, one a line, whatever its encoding (running status
// or not, chunk lengths aside): "format F division D", then per track "track N" and each event
// as "TICK HEX-BYTES" (the message with its status) or "TICK meta TYPE HEX-DATA". Two files
// that print the same hold the same messages at the same ticks.
//
//   smf-messages FILE.mid
#include <cstdio>
#include <string>

#include "tools/smf_reader/smf_reader.h"

namespace {

void PrintBytes(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    std::printf(" %02X", b);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: smf-messages FILE.mid\n");
    return 2;
  }
  taktor::test::SmfFile file;
  std::string error;
  if (!taktor::test::ReadSmfFile(argv[1], &file, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("format %u division %u\n", file.format, file.division);
  for (size_t t = 0; t < file.tracks.size(); ++t) {
    std::printf("track %zu\n", t);
    for (const taktor::test::SmfEvent& e : file.tracks[t]) {
      std::printf("%u", e.tick);
      if (e.meta) {
        std::printf(" meta %02X", e.metaType);
        PrintBytes(e.metaData);
      } else {
        PrintBytes(e.message);
      }
      std::printf("\n");
    }
  }
  return 0;
}
