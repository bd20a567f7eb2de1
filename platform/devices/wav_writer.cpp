/*
 * Streams samples straight to disk behind a fixed 44-byte header and counts the data bytes as it
 * goes. Create writes a header for zero data, Write appends, and Finish rewrites the header with
 * the final count. Path, format and count survive Finish, which is what lets Resume pick up where
 * writing stopped.
 */
#include "platform/devices/wav_writer.h"

namespace taktor::platform {
namespace {
void PutLE(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

WavWriter::~WavWriter() {
  // The result is lost here; a caller that must know whether the file was completed calls Finish
  // itself.
  Finish();
}

bool WavWriter::WriteHeader() {
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  const uint32_t blockAlign = channels_ * 2u;
  // The RIFF size excludes its own first 8 bytes, leaving 36 of the 44 header bytes: 1000 data
  // bytes give 1036.
  PutLE(h + 4, 36 + dataBytes_, 4);
  PutLE(h + 16, 16, 4);  // fmt chunk size
  PutLE(h + 20, 1, 2);   // PCM
  PutLE(h + 22, channels_, 2);
  PutLE(h + 24, sampleRate_, 4);
  // Bytes per second: 44100 Hz in stereo is 44100 * 4 = 176400.
  PutLE(h + 28, sampleRate_ * blockAlign, 4);
  PutLE(h + 32, blockAlign, 2);
  PutLE(h + 34, 16, 2);  // bits per sample
  h[36] = 'd';
  h[37] = 'a';
  h[38] = 't';
  h[39] = 'a';
  PutLE(h + 40, dataBytes_, 4);
  return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h &&
         std::fseek(file_, 0, SEEK_END) == 0;
}

bool WavWriter::Create(const std::string& path, uint32_t sampleRate, uint16_t channels) {
  // Completes a file still being written before its handle is replaced.
  Finish();
  file_ = std::fopen(path.c_str(), "w+b");
  if (!file_) return false;
  path_ = path;
  sampleRate_ = sampleRate;
  channels_ = channels;
  dataBytes_ = 0;
  if (!WriteHeader()) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

bool WavWriter::Resume() {
  if (file_) return true;
  if (path_.empty()) return false;
  // Mode "r+b" keeps the existing contents, where "w+b" would empty the file.
  file_ = std::fopen(path_.c_str(), "r+b");
  if (!file_) return false;
  // Continue after the data written so far (anything behind it is not part of the file).
  if (std::fseek(file_, 44 + static_cast<long>(dataBytes_), SEEK_SET) != 0) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

bool WavWriter::Write(const int16_t* samples, size_t frames) {
  if (!file_) return false;
  const size_t count = frames * channels_;
  // Samples are stored little-endian, as the machine holds them on the platforms served here.
  const size_t written = std::fwrite(samples, sizeof(int16_t), count, file_);
  // Counts what was really written, so after a short write the header still matches the data.
  dataBytes_ += static_cast<uint32_t>(written * sizeof(int16_t));
  return written == count;
}

bool WavWriter::Finish() {
  if (!file_) return true;
  const bool ok = WriteHeader();
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && closed;
}

}  // namespace taktor::platform
