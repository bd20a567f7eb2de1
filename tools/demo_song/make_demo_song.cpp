// make-demo-song FILE: writes the bundled demo song to FILE.
#include <cstdio>
#include <exception>
#include <vector>

#include "tools/demo_song/demo_song.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo-song FILE\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = taktor::tools::ComposeDemoSong().Build();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-demo-song: %s\n", e.what());
    return 1;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
