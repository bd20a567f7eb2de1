/*
 * Works out how much running status saves in a Standard MIDI File. The file is read whole and
 * walked chunk by chunk; each chunk's events are stepped through to count the channel messages
 * without a status byte, and that count is added to the file size.
 */
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/table/probe_modes.h"

namespace taktor::bench {
namespace {

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Skips a variable-length quantity; its value.
uint32_t VarLen(const std::vector<uint8_t>& b, size_t* at, size_t end) {
  uint32_t value = 0;
  while (*at < end) {
    const uint8_t byte = b[(*at)++];
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

// Channel messages of the track between `at` and `end` that leave out their status byte.
long RunningStatusEvents(const std::vector<uint8_t>& b, size_t at, size_t end) {
  long count = 0;
  uint8_t running = 0;
  while (at < end) {
    VarLen(b, &at, end);
    if (at >= end) break;
    uint8_t status = b[at];
    if (status < 0x80) {
      ++count;
      // The byte is already data, so `at` stays on it. After 90 3C 40, the event 00 3E 40 counts
      // once and still skips two bytes.
      status = running;
    } else {
      ++at;
    }
    if (status == 0xFF) {
      ++at;  // the meta type
      // The right side is evaluated first, so `at` is already past the length bytes when the
      // payload length is added.
      at += VarLen(b, &at, end);
      running = 0;
    } else if (status == 0xF0 || status == 0xF7) {
      at += VarLen(b, &at, end);
      running = 0;
    } else {
      running = status;
      at += (status & 0xE0) == 0xC0 ? 1 : 2;
    }
  }
  return count;
}

}  // namespace

int MidSize(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  if (b.size() < 14) {
    std::fprintf(stderr, "bench_probe: %s is no MIDI file\n", path);
    return 1;
  }
  long omitted = 0;
  for (size_t at = 14; at + 8 <= b.size();) {
    const size_t length = BigEndian(b, at + 4);
    // A chunk length that runs past the file is cut to the file's end, which bounds the event
    // walk.
    const size_t end = std::min(b.size(), at + 8 + length);
    omitted += RunningStatusEvents(b, at + 8, end);
    at = end;
  }
  std::printf("%zu %zu\n", b.size(), b.size() + static_cast<size_t>(omitted));
  return 0;
}

}  // namespace taktor::bench
