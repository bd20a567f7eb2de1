// Reads the 16-bit PCM WAV files taktor-cli writes, checking their header as it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taktor::test {

struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

// The file's samples; a test failure (and an empty Wav) when it is not a correct WAV file.
Wav ReadWav(const std::string& path);

}  // namespace taktor::test
