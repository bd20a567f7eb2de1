/*
 * Lays out an RCP song as bytes: a 1414-byte header followed by 18 tracks. The SongBuilder setters
 * write straight into the header, while each TrackBuilder only stores its settings and events
 * until Build calls Bytes on it, so tracks can be changed in any order up to then. WriteTemp
 * passes the built bytes to WriteTempFile, which also serves callers with bytes of their own.
 */
#include "tests/support/song_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace taktor::test {

const uint8_t SongBuilder::kSignature[32] = {
    'R', 'C', 'M', '-', 'P', 'C', '9', '8', 'V', '2', '.', '0', '(',  'C',  ')', 'C',
    'O', 'M', 'E', ' ', 'O', 'N', ' ', 'M', 'U', 'S', 'I', 'C', '\r', '\n', 0,   0};

TrackBuilder& TrackBuilder::Events(std::initializer_list<Event> events) {
  return Events(std::vector<Event>(events));
}

TrackBuilder& TrackBuilder::Events(const std::vector<Event>& events) {
  events_ = events;
  raw_ = false;
  return *this;
}

// Leaves `raw_` alone: events added after RawEvents still get no end event, and a later call to
// Events drops them.
TrackBuilder& TrackBuilder::Add(Event e) {
  events_.push_back(e);
  return *this;
}

TrackBuilder& TrackBuilder::RawEvents(const std::vector<Event>& events) {
  events_ = events;
  raw_ = true;
  return *this;
}

std::vector<uint8_t> TrackBuilder::Bytes(int trackNumber) const {
  // A copy, so that the end event is never stored: Add can still extend the track after a Build.
  std::vector<Event> events = events_;
  if (!raw_ &&
      (events.empty() || (events.back().command != 0xFE && events.back().command != 0xFF))) {
    events.push_back(End());
  }
  size_t size = 44 + 4 * events.size();
  std::vector<uint8_t> out(size, 0);
  // Stored low byte first. One note and its end event make 44 + 8 = 52 bytes, so 34 00; an
  // override changes this word alone, not the bytes written.
  uint16_t word = hasSizeOverride_ ? sizeOverride_ : static_cast<uint16_t>(size);
  out[0] = static_cast<uint8_t>(word & 0xFF);
  out[1] = static_cast<uint8_t>(word >> 8);
  out[2] = static_cast<uint8_t>(trackNumber + 1);
  out[3] = 0;
  out[4] = channel_;
  out[5] = key_;
  out[6] = static_cast<uint8_t>(stepShift_);
  out[7] = mode_;
  std::fill(out.begin() + 8, out.begin() + 44, ' ');
  std::copy_n(comment_.begin(), std::min<size_t>(comment_.size(), 36), out.begin() + 8);
  for (size_t i = 0; i < events.size(); ++i) {
    out[44 + 4 * i] = events[i].command;
    out[45 + 4 * i] = events[i].step;
    out[46 + 4 * i] = events[i].gate;
    out[47 + 4 * i] = events[i].velocity;
  }
  return out;
}

// The last 384 bytes are eight user exclusive entries from offset 1030, each a 24-byte label and
// 24 data bytes, hence data at 1054 + 48 * n.
SongBuilder::SongBuilder() : header_(1414, 0) {
  std::copy(std::begin(kSignature), std::end(kSignature), header_.begin());
  std::fill(header_.begin() + 32, header_.begin() + 96, ' ');
  std::fill(header_.begin() + 96, header_.begin() + 432, ' ');
  header_[448] = 48;
  header_[449] = 120;
  for (int n = 0; n < 8; ++n) header_[1054 + 48 * n] = 0xF7;  // empty user exclusives
}

SongBuilder& SongBuilder::Title(const std::string& bytes) {
  std::fill(header_.begin() + 32, header_.begin() + 96, ' ');
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 64), header_.begin() + 32);
  return *this;
}

SongBuilder& SongBuilder::MemoLine(int line, const std::string& bytes) {
  auto start = header_.begin() + 96 + 28 * line;
  std::fill(start, start + 28, ' ');
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 28), start);
  return *this;
}

SongBuilder& SongBuilder::Timebase(uint8_t ticksPerQuarter) {
  header_[448] = ticksPerQuarter;
  return *this;
}

SongBuilder& SongBuilder::Tempo(uint8_t bpm) {
  header_[449] = bpm;
  return *this;
}

SongBuilder& SongBuilder::PlayBias(uint8_t bias) {
  header_[453] = bias;
  return *this;
}

SongBuilder& SongBuilder::UserExclusive(int n, const std::vector<uint8_t>& data) {
  auto start = header_.begin() + 1054 + 48 * n;
  // Also clears the constructor's F7, so the entry has a terminator only if one is among the first
  // 24 bytes of `data`.
  std::fill(start, start + 24, 0);
  std::copy_n(data.begin(), std::min<size_t>(data.size(), 24), start);
  return *this;
}

SongBuilder& SongBuilder::UserExclusiveLabel(int n, const std::string& bytes) {
  auto start = header_.begin() + 1030 + 48 * n;
  std::fill(start, start + 24, ' ');
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 24), start);
  return *this;
}

// The reference points into this builder, so it must not outlive it; `t` must be 0 to 17.
TrackBuilder& SongBuilder::Track(int t) {
  return tracks_[t];
}

std::vector<uint8_t> SongBuilder::Build() const {
  std::vector<uint8_t> out = header_;
  for (int t = 0; t < 18; ++t) {
    // An untouched track still takes 48 bytes, its header and an end event, so a song with no
    // events is 1414 + 18 * 48 = 2278 bytes.
    std::vector<uint8_t> bytes = tracks_[t].Bytes(t);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::string SongBuilder::WriteTemp(const std::string& name) const {
  return WriteTempFile(name + ".rcp", Build());
}

std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const char* base = std::getenv("TEST_TMPDIR");
  std::filesystem::path dir = base ? base : std::filesystem::temp_directory_path();
  // The process id keeps test processes running side by side apart; within one process, reusing a
  // name overwrites the earlier file.
  dir /= "taktor-tests-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  if (!bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  }
  std::fclose(f);
  return path.string();
}

}  // namespace taktor::test
