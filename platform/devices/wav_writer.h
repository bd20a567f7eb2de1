// A 16-bit PCM WAV file that grows while sound is rendered into it. The header's sizes are
// brought up to date by Finish, so the file is complete and playable whenever it is finished;
// Resume continues the same file after a Finish.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace taktor::platform {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Starts a new file (replacing one of that name) with an empty data chunk.
  bool Create(const std::string& path, uint32_t sampleRate, uint16_t channels);
  // Opens the finished file again to append more frames.
  bool Resume();
  // Appends `frames` interleaved frames.
  bool Write(const int16_t* samples, size_t frames);
  // Writes the sizes into the header and closes the file.
  bool Finish();

  bool IsWriting() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  uint32_t DataBytes() const { return dataBytes_; }

 private:
  bool WriteHeader();

  std::FILE* file_ = nullptr;
  std::string path_;
  uint32_t sampleRate_ = 0;
  uint16_t channels_ = 0;
  uint32_t dataBytes_ = 0;
};

}  // namespace taktor::platform
