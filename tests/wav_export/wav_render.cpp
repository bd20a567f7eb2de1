/*
 * Writes the built song to song.rcp in the given folder, has the exporter turn that file into
 * song.wav, and decodes the samples that follow the WAV header.
 */
#include "tests/wav_export/wav_render.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace taktor::test {

std::vector<int16_t> RenderWav(const SongBuilder& song, const std::string& folder,
                               const render::WavOptions& wav,
                               const render::OfflineOptions& options) {
  const std::string path = folder + "/song.rcp";
  const std::vector<uint8_t> bytes = song.Build();
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // exporter opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const std::string out = folder + "/song.wav";
  const render::WavExportResult r = render::ExportWav(path, out, options, wav);
  EXPECT_TRUE(r.written) << r.error;
  std::ifstream in(out, std::ios::binary);
  const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kHeader = 44;
  // The size test keeps the unsigned subtraction from wrapping on a missing or short file; an odd
  // last byte is dropped.
  std::vector<int16_t> samples(b.size() > kHeader ? (b.size() - kHeader) / 2 : 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Low byte first; without the uint8_t casts a negative char would spill its sign bits into the
    // high byte.
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(b[kHeader + 2 * i]) |
                                      static_cast<uint8_t>(b[kHeader + 1 + 2 * i]) << 8);
  }
  return samples;
}

}  // namespace taktor::test
