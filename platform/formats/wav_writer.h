// A 16-bit PCM WAV file that grows while sound is rendered into it. It is written through a
// SafeFile: the target is replaced only by a complete file, with the header's sizes brought up to
// date by Finish, and is left as it was after a failure, an Abandon or a signal. A device or FIFO
// target (`/dev/stdout`) is written straight into; its header cannot be brought up to date, so it
// says "as long as the stream" (sizes 0xFFFFFFFF), as streaming tools expect.
//
// Resume continues a finished file in place: the header keeps the length of the last Finish
// until the next one, so the file stays valid whatever happens meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace taktor::platform {

class SafeFile;

class WavWriter {
 public:
  WavWriter();
  ~WavWriter();  // abandons a file not finished
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // The most bytes a file made by Create may hold (header included); a Write past it fails.
  void SetSizeLimit(uint64_t bytes) { limit_ = bytes; }
  // Starts a new file with an empty data chunk; the target is replaced at Finish.
  bool Create(const std::string& path, uint32_t sampleRate, uint16_t channels);
  // Opens the finished file again to append more frames.
  bool Resume();
  // Appends `frames` interleaved frames.
  bool Write(const int16_t* samples, size_t frames);
  // Writes the sizes into the header and puts the file in place.
  bool Finish();
  // Drops what was written since Create (the target stays as it was); a resumed file keeps the
  // length of its last Finish.
  void Abandon();

  bool IsWriting() const;
  const std::string& Path() const { return path_; }
  uint32_t DataBytes() const { return dataBytes_; }
  // "PATH: reason" of the last failure, or empty.
  const std::string& Error() const { return error_; }

 private:
  void Header(uint8_t* h, bool streaming) const;
  bool Fail(int error);

  std::unique_ptr<SafeFile> file_;  // while a new file is written
  int resumed_ = -1;                // descriptor of a finished file being continued
  std::string path_;
  uint32_t sampleRate_ = 0;
  uint16_t channels_ = 0;
  uint32_t dataBytes_ = 0;
  uint32_t finishedBytes_ = 0;  // data bytes as of the last Finish
  uint64_t limit_ = ~uint64_t{0};
  std::string error_;
};

}  // namespace taktor::platform
