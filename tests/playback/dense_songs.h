// Songs that ask more of the refill than one instant per timer call, and what a device was
// sent of them. Used by the dense song tests on the manual clock and on the real timer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/testing/recording_midi_out.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {

struct DenseSong {
  const char* name;
  SongBuilder song;
  int pitchBends;     // messages En the song sends
  int exclusives;     // F0 .. F7 the song sends
  uint32_t lengthMs;  // when its last event is due
  bool underruns;     // more than a ring holds at one instant: the rings must run dry meanwhile
};

// One pitch bend per tick for `seconds` at `ticksPerSecond` (timebase 240).
inline DenseSong Bends(double seconds, int ticksPerSecond) {
  DenseSong d{"pitch bend per tick", SongBuilder(), 0, 0, 0, false};
  d.song.Timebase(240).Tempo(static_cast<uint8_t>(ticksPerSecond * 60 / 240));
  std::vector<Event> events;
  const int ticks = static_cast<int>(seconds * ticksPerSecond);
  for (int i = 0; i < ticks; ++i) {
    events.push_back(Cmd(0xEE, 1, static_cast<uint8_t>(i & 0x7F), static_cast<uint8_t>(i % 128)));
  }
  d.song.Track(0).Channel(0).Events(events);
  d.pitchBends = ticks;
  d.lengthMs = static_cast<uint32_t>(1000.0 * (ticks - 1) / ticksPerSecond);
  return d;
}

// Eighteen exclusives of 1023 bytes each at the first instant, then a note half a second on.
inline DenseSong Exclusives() {
  DenseSong d{"eighteen exclusives at once", SongBuilder(), 0, 18, 500, true};
  d.song.Timebase(48).Tempo(120);
  std::vector<Event> events;
  for (int x = 0; x < 18; ++x) {
    events.push_back(Cmd(0x98, 0));
    for (int i = 0; i < 511; ++i) {
      events.push_back(Cmd(0xF7, 0, 0x01, static_cast<uint8_t>(x)));
    }
  }
  events.push_back(Note(60, 48, 24, 100));
  events.push_back(Note(62, 1, 1, 100));
  d.song.Track(0).Channel(0).Events(events);
  return d;
}

struct Sent {
  int pitchBends = 0;  // the song's: a reset's centred bend (00 40) is not counted
  int exclusives = 0;  // the song's: longer than any reset exclusive
};

inline Sent Count(const std::vector<platform::testing::RecordedMessage>& messages) {
  Sent sent;
  for (const auto& m : messages) {
    uint8_t status = 0;
    for (size_t i = 0; i < m.bytes.size();) {
      const uint8_t b = m.bytes[i];
      if (b == 0xF0) {
        size_t end = i;
        while (end < m.bytes.size() && m.bytes[end] != 0xF7) {
          ++end;
        }
        sent.exclusives += end - i > 100 ? 1 : 0;
        i = end + 1;
        continue;
      }
      if (b & 0x80) {
        status = b;
        ++i;
        continue;
      }
      const uint8_t kind = status & 0xF0;
      const size_t data = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      if (kind == 0xE0 && i + 1 < m.bytes.size() && !(m.bytes[i] == 0 && m.bytes[i + 1] == 0x40)) {
        ++sent.pitchBends;
      }
      i += data;
    }
  }
  return sent;
}

}  // namespace taktor::test
