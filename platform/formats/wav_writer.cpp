/*
 * Stores 16-bit samples in a WAV file by one of two routes: file_ holds a new file, resumed_ a
 * finished one reopened in place. Create or Resume picks the route, Write appends samples and
 * advances dataBytes_, and Finish or Abandon ends it. finishedBytes_ is the data length that
 * Resume continues from and that Abandon returns a resumed file to. On the resumed route offsets
 * are computed from dataBytes_, so the descriptor's own position plays no part.
 */
#include "platform/formats/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/safe_file.h"

namespace taktor::platform {
namespace {

constexpr size_t kHeaderBytes = 44;
// The RIFF size is 32 bits and counts 36 bytes of header besides the data.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;

void PutLE(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    p[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// Loops because pwrite may store fewer bytes than asked; a false return leaves the reason in
// errno.
bool WriteAllAt(int fd, const void* data, size_t n, uint64_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd, bytes + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) {
      continue;
    }
    if (w <= 0) {
      // A zero return sets no errno, so one is supplied for Fail to report.
      if (w == 0) {
        errno = ENOSPC;
      }
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

WavWriter::WavWriter() = default;

WavWriter::~WavWriter() {
  Abandon();
}

bool WavWriter::IsWriting() const {
  return (file_ && file_->IsOpen()) || resumed_ >= 0;
}

bool WavWriter::Fail(int error) {
  error_ = path_ + ": " + std::strerror(error);
  return false;
}

void WavWriter::Header(uint8_t* h, bool streaming) const {
  static const uint8_t kStart[16] = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                                     'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  std::memcpy(h, kStart, sizeof kStart);
  // Stereo gives 2 * 2 = 4 bytes a frame, and at 44100 Hz a byte rate of 176400.
  const uint32_t blockAlign = channels_ * 2u;
  PutLE(h + 4, streaming ? 0xFFFFFFFFu : 36 + dataBytes_, 4);
  PutLE(h + 16, 16, 4);  // fmt chunk size
  PutLE(h + 20, 1, 2);   // PCM
  PutLE(h + 22, channels_, 2);
  PutLE(h + 24, sampleRate_, 4);
  PutLE(h + 28, sampleRate_ * blockAlign, 4);
  PutLE(h + 32, blockAlign, 2);
  PutLE(h + 34, 16, 2);  // bits per sample
  std::memcpy(h + 36, "data", 4);
  PutLE(h + 40, streaming ? 0xFFFFFFFFu : dataBytes_, 4);
}

bool WavWriter::Create(const std::string& path, uint32_t sampleRate, uint16_t channels) {
  // Runs first, while path_, channels_ and dataBytes_ still describe the file in progress.
  Finish();
  path_ = path;
  sampleRate_ = sampleRate;
  channels_ = channels;
  dataBytes_ = finishedBytes_ = 0;
  error_.clear();
  file_ = std::make_unique<SafeFile>();
  file_->SetSizeLimit(std::min<uint64_t>(limit_, kHeaderBytes + kMaxDataBytes));
  uint8_t h[kHeaderBytes];
  if (!file_->Open(path)) {
    error_ = file_->Error();
    file_.reset();
    return false;
  }
  // A target that can seek gets a header with zero data for now; Finish overwrites it.
  Header(h, !file_->Seekable());
  if (!file_->Write(h, sizeof h)) {
    error_ = file_->Error();
    file_.reset();
    return false;
  }
  return true;
}

bool WavWriter::Resume() {
  if (IsWriting()) {
    return true;
  }
  if (path_.empty() || finishedBytes_ == 0) {
    return false;
  }
  error_.clear();
  resumed_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (resumed_ < 0) {
    return Fail(errno);
  }
  struct stat st {};
  if (fstat(resumed_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(resumed_);
    resumed_ = -1;
    error_ = path_ + ": not the file that was written";
    return false;
  }
  // Continue after the data finished so far (anything behind it is not part of the file).
  dataBytes_ = finishedBytes_;
  if (ftruncate(resumed_, static_cast<off_t>(kHeaderBytes + dataBytes_)) != 0) {
    // close may change errno, so the reason is saved first.
    const int error = errno;
    close(resumed_);
    resumed_ = -1;
    return Fail(error);
  }
  return true;
}

bool WavWriter::Write(const int16_t* samples, size_t frames) {
  if (!IsWriting()) {
    return false;
  }
  const size_t bytes = frames * channels_ * sizeof(int16_t);
  // Samples are stored little-endian, as the machine holds them on the platforms served here.
  if (file_) {
    if (!file_->Write(samples, bytes)) {
      error_ = file_->Error();
      return false;
    }
  } else {
    // The sum is taken in 64 bits: 4294967200 + 100 exceeds the limit of 4294967259, where a
    // 32-bit sum would wrap to 4.
    if (dataBytes_ + uint64_t{bytes} > kMaxDataBytes) {
      error_ = path_ + ": a WAV file holds at most 4 GiB";
      return false;
    }
    if (!WriteAllAt(resumed_, samples, bytes, kHeaderBytes + dataBytes_)) {
      return Fail(errno);
    }
  }
  dataBytes_ += static_cast<uint32_t>(bytes);
  return true;
}

bool WavWriter::Finish() {
  uint8_t h[kHeaderBytes];
  if (file_) {
    // Taking ownership here ends the writing state and destroys the SafeFile on each return,
    // failed or not.
    std::unique_ptr<SafeFile> file = std::move(file_);
    if (!file->IsOpen()) {
      return false;
    }
    Header(h, false);
    // The sizes go in before Commit, so the file put in place already has them.
    const bool ok = (!file->Seekable() || file->WriteAt(0, h, sizeof h)) && file->Commit();
    if (!ok) {
      error_ = file->Error();
      return false;
    }
    // Zero makes Resume refuse a target whose header could not be rewritten.
    finishedBytes_ = file->Seekable() ? dataBytes_ : 0;
    return true;
  }
  if (resumed_ < 0) {
    return true;
  }
  Header(h, false);
  const bool written = WriteAllAt(resumed_, h, sizeof h, 0) && fdatasync(resumed_) == 0;
  const int error = errno;
  const bool closed = close(resumed_) == 0;
  resumed_ = -1;
  if (!written || !closed) {
    // The saved errno belongs to the write or sync; a failure of close alone is reported as EIO.
    return Fail(written ? EIO : error);
  }
  finishedBytes_ = dataBytes_;
  return true;
}

void WavWriter::Abandon() {
  file_.reset();
  if (resumed_ >= 0) {
    // Back to the last finished length: the header still says so.
    dataBytes_ = finishedBytes_;
    if (ftruncate(resumed_, static_cast<off_t>(kHeaderBytes + dataBytes_)) != 0) {
      // The header still holds the finished length; what lies behind it is not read.
    }
    close(resumed_);
    resumed_ = -1;
  }
}

}  // namespace taktor::platform
