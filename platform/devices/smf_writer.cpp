/*
 * Collects each track as a growing byte vector of delta-timed events and adds the chunk headers
 * and end-of-track events only when the file is assembled. Message and Meta both go through Delta,
 * which turns absolute ticks into differences and remembers the last one. Bytes can be called
 * repeatedly, since it leaves the tracks unchanged.
 */
#include "platform/devices/smf_writer.h"

#include <unistd.h>

#include <cstdio>

namespace taktor::platform {
namespace {
// Most significant byte first, as the format wants: value 6 in 4 bytes gives 00 00 00 06.
void AppendBE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace

// Splits off 7 bits at a time from the low end, then writes the groups in reverse: 200 gives
// groups 48 and 01 and is written as 81 48. Zero still produces one byte, and 32 bits need at most
// five groups.
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

SmfWriter::SmfWriter(uint16_t division) : division_(division) {}

int SmfWriter::AddTrack() {
  tracks_.emplace_back();
  return static_cast<int>(tracks_.size()) - 1;
}

uint32_t SmfWriter::LastTick(int track) const {
  if (track < 0 || track >= TrackCount()) return 0;
  return tracks_[static_cast<size_t>(track)].lastTick;
}

void SmfWriter::Delta(Track& t, uint32_t tick) {
  // Without this clamp the unsigned subtraction below would wrap to a huge delta time.
  if (tick < t.lastTick) tick = t.lastTick;
  AppendVarLen(t.events, tick - t.lastTick);
  t.lastTick = tick;
}

void SmfWriter::Message(int track, uint32_t tick, const uint8_t* msg, size_t n) {
  if (track < 0 || track >= TrackCount() || n == 0 || msg[0] < 0x80) return;
  Track& t = tracks_[static_cast<size_t>(track)];
  Delta(t, tick);
  if (msg[0] < 0xF0) {
    t.events.insert(t.events.end(), msg, msg + n);
  } else if (msg[0] == 0xF0) {
    t.events.push_back(0xF0);
    // The length leaves out the F0 already written: a 6-byte exclusive F0 7E 7F 09 01 F7 gets
    // length 5.
    AppendVarLen(t.events, static_cast<uint32_t>(n - 1));
    t.events.insert(t.events.end(), msg + 1, msg + n);
  } else {
    t.events.push_back(0xF7);
    // Here the status byte is part of the payload, so the full n is counted.
    AppendVarLen(t.events, static_cast<uint32_t>(n));
    t.events.insert(t.events.end(), msg, msg + n);
  }
}

void SmfWriter::Meta(int track, uint32_t tick, uint8_t type, const uint8_t* data, size_t n) {
  if (track < 0 || track >= TrackCount()) return;
  Track& t = tracks_[static_cast<size_t>(track)];
  Delta(t, tick);
  t.events.push_back(0xFF);
  t.events.push_back(type & 0x7F);
  AppendVarLen(t.events, static_cast<uint32_t>(n));
  if (n > 0) t.events.insert(t.events.end(), data, data + n);
}

void SmfWriter::Tempo(int track, uint32_t tick, uint32_t usPerQuarter) {
  // Three bytes, high first: 500000 (120 beats per minute) becomes 07 A1 20.
  const uint8_t data[3] = {static_cast<uint8_t>(usPerQuarter >> 16),
                           static_cast<uint8_t>(usPerQuarter >> 8),
                           static_cast<uint8_t>(usPerQuarter)};
  Meta(track, tick, 0x51, data, 3);
}

std::vector<uint8_t> SmfWriter::Bytes() const {
  size_t total = 14;
  for (const Track& t : tracks_) total += 8 + t.events.size() + 4;
  // Sized up front and written by index: inserting into an empty vector makes GCC 12's -O3
  // overflow analysis report a false positive.
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  out.reserve(total);
  AppendBE(out, 6, 4);
  AppendBE(out, 1, 2);
  AppendBE(out, static_cast<uint32_t>(tracks_.size()), 2);
  AppendBE(out, division_, 2);
  for (const Track& t : tracks_) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    // The extra 4 covers the end-of-track event appended below, which is not held in events.
    AppendBE(out, static_cast<uint32_t>(t.events.size() + 4), 4);
    out.insert(out.end(), t.events.begin(), t.events.end());
    out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
  }
  return out;
}

bool SmfWriter::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> bytes = Bytes();
  // The temporary file sits in the same folder so that rename can replace the target in one step;
  // the process id keeps two processes from sharing it.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace taktor::platform
