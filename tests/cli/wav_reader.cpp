/*
 * Loads the whole file into memory and reads the header at fixed offsets, with the samples
 * starting at byte 44. A file that is too short or lacks the RIFF/WAVE tags ends the read early; a
 * wrong field after that records a test failure and the samples are still returned.
 */
#include "tests/cli/wav_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace taktor::test {
namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // The cast keeps a top byte of 128 or more from being shifted into the sign bit of an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}

}  // namespace

Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ") {
    ADD_FAILURE() << "not a WAV file: " << path;
    return w;
  }
  EXPECT_EQ(U32(b, 4), b.size() - 8) << "RIFF size";
  EXPECT_EQ(U16(b, 20), 1) << "PCM";
  w.channels = U16(b, 22);
  w.rate = U32(b, 24);
  w.bits = U16(b, 34);
  EXPECT_EQ(U32(b, 28), w.rate * w.channels * w.bits / 8) << "byte rate";
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  uint32_t dataBytes = U32(b, 40);
  EXPECT_EQ(dataBytes, b.size() - 44) << "data size";
  // An odd last byte makes no sample.
  for (size_t i = 44; i + 1 < b.size(); i += 2) {
    w.samples.push_back(static_cast<int16_t>(U16(b, i)));
  }
  return w;
}

}  // namespace taktor::test
