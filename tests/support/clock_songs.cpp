/*
 * Makes one-track test songs from a table, works out when each of their notes should sound, and
 * compares that with what a playback path sent. ClockSongs expands the table's rows into events,
 * and BuildClockSong turns a song into a builder for the path to play. AddNoteOns gathers note-ons
 * from the path's MIDI bytes. ExpectExactOnsets recomputes times and keys from the same event list
 * and pairs them by index, so note-ons must be gathered in the order they were sent.
 */
#include "tests/support/clock_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <utility>

namespace taktor::test {
namespace {

// One track: notes whose steps follow the timebase, an immediate change, a gradual change up
// or down, and back to 100 % at once.
std::vector<Event> Events(uint16_t timebase, uint8_t immediate, uint8_t target, uint8_t perTick) {
  // A quarter of a beat, bounded so that steps stay usable: timebase 48 gives 12 and steps of 7,
  // 13 and 19 ticks; 960 gives 200, not 240, and steps of 101, 201 and 255 (capped from 301).
  const int base = std::clamp<int>(timebase / 4, 2, 200);
  std::vector<Event> events;
  // Runs on through all four groups, so the twelve notes have distinct keys and a swapped pair
  // shows up as a key mismatch.
  uint8_t key = 40;
  auto notes = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const auto step = static_cast<uint8_t>(std::min(base * (1 + i % 3) / 2 + 1, 255));
      events.push_back(Note(key++, step, static_cast<uint8_t>(std::max(step / 2, 1)), 100));
    }
  };
  notes(3);
  events.push_back(Tempo(immediate, static_cast<uint8_t>(base / 2)));
  notes(3);
  events.push_back(Tempo(target, 1, perTick));
  notes(4);
  events.push_back(Tempo(64, 3));
  notes(2);
  return events;
}

}  // namespace

std::vector<ClockSong> ClockSongs() {
  struct Row {
    uint16_t timebase;
    uint8_t tempo, spin, immediate, target, perTick;
  };
  const Row rows[] = {
      {24, 8, 0, 96, 32, 4},    {30, 97, 0, 40, 110, 3},   {48, 120, 0, 128, 64, 2},
      {80, 184, 0, 32, 96, 1},  {96, 184, 0, 100, 50, 5},  {120, 250, 0, 80, 128, 7},
      {200, 133, 0, 70, 20, 2}, {240, 60, 0, 128, 90, 1},  {480, 201, 0, 50, 100, 9},
      {960, 77, 0, 90, 40, 6},  {96, 184, 150, 48, 80, 2}, {480, 240, 200, 64, 96, 3},
  };
  std::vector<ClockSong> songs;
  for (const Row& r : rows) {
    ClockSong song;
    // Two rows share timebase 96 and tempo 184; the spin suffix keeps their names apart.
    song.name = "Timebase" + std::to_string(r.timebase) + "Tempo" + std::to_string(r.tempo) +
                (r.spin != 0 ? "Spin" + std::to_string(r.spin) : "");
    song.timebase = r.timebase;
    song.tempo = r.tempo;
    song.spinTempo = r.spin;
    song.events = Events(r.timebase, r.immediate, r.target, r.perTick);
    songs.push_back(song);
  }
  return songs;
}

SongBuilder BuildClockSong(const ClockSong& song, bool withPlayedTempo) {
  SongBuilder builder;
  builder.Timebase(song.timebase).Tempo(withPlayedTempo ? song.PlayedTempo() : song.tempo);
  builder.Track(0).Channel(0).Events(song.events);
  return builder;
}

std::vector<long double> ExactNoteOnUs(const ClockSong& song) {
  // The track's events by tick: the first is read on tick 1.
  std::multimap<uint32_t, const Event*> at;
  uint32_t tick = 1;
  for (const Event& e : song.events) {
    at.emplace(tick, &e);
    tick += e.step;
  }
  const long double tempo = song.PlayedTempo();
  const long double timebase = song.timebase;
  auto length = [&](int ratio) {
    // Ratio 64 is 100 %, and 3840000000 is 64 times the microseconds in a minute. The product is
    // held at 512 or more: tempo 8 at ratio 32 counts as 512, not 256, so at timebase 24 a tick
    // lasts 312500 us.
    return 3840000000.0L / (std::max<long double>(ratio * tempo, 512) * timebase);
  };
  // Tick t lasts the length in force after tick t - 1; on each tick a gradual change moves one
  // step, then the tick's tempo events apply.
  long double now = 0;
  long double len = 60e6L / (tempo * timebase);
  int ratio = 64, target = 0, step = 0;
  std::vector<long double> onsets;
  for (uint32_t t = 1; t <= tick; ++t) {
    // Added before the tick's events are read, so a tempo change moves only the notes on later
    // ticks.
    now += len;
    if (target != 0) {
      const int gap = target - ratio;
      // A gap no larger than the step lands on the target: from 80 to 128 by 7, the ratio is 122
      // after six ticks and 128 on the seventh.
      if (gap <= step && gap >= -step) {
        ratio = target;
        target = 0;
      } else {
        ratio += gap > 0 ? step : -step;
      }
      len = length(ratio);
    }
    auto [from, to] = at.equal_range(t);
    for (auto it = from; it != to; ++it) {
      const Event& e = *it->second;
      if (e.command == 0xE7) {
        if (e.velocity == 0) {
          ratio = e.gate;
          target = 0;
          len = length(ratio);
        } else {
          target = e.gate;
          step = e.velocity;
        }
      } else if (e.command < 0x80) {
        onsets.push_back(now);
      }
    }
  }
  return onsets;
}

std::vector<uint8_t> NoteOnKeys(const ClockSong& song) {
  std::vector<uint8_t> keys;
  for (const Event& e : song.events) {
    if (e.command < 0x80) {
      keys.push_back(e.command);
    }
  }
  return keys;
}

void PrintTo(const ClockSong& song, std::ostream* out) {
  *out << song.name;
}

void AddNoteOns(const std::vector<uint8_t>& bytes, long double us, std::vector<Onset>& out) {
  uint8_t status = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (bytes[i] & 0x80) {
      status = bytes[i++];
      continue;
    }
    const uint8_t kind = status & 0xF0;
    const size_t data = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    // Data bytes with no channel status in force, such as the body of an exclusive, are stepped
    // over one at a time, as is a message cut short by the end of the bytes.
    if (status == 0 || status >= 0xF0 || i + data > bytes.size()) {
      ++i;
      continue;
    }
    if (kind == 0x90 && bytes[i + 1] != 0) {
      out.push_back({bytes[i], us});
    }
    i += data;
  }
}

void ExpectExactOnsets(const ClockSong& song, const std::vector<Onset>& sent,
                       const std::function<double(size_t)>& toleranceUs) {
  const std::vector<long double> exact = ExactNoteOnUs(song);
  const std::vector<uint8_t> keys = NoteOnKeys(song);
  ASSERT_EQ(sent.size(), exact.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "note-on " << i);
    ASSERT_EQ(sent[i].key, keys[i]);
    // Both sides count from their own first note-on, so a constant delay in the path cancels out.
    const long double want = exact[i] - exact[0];
    const long double got = sent[i].us - sent[0].us;
    EXPECT_LE(std::fabs(static_cast<double>(got - want)), toleranceUs(i))
        << "sent at " << static_cast<double>(got) << " us, exact " << static_cast<double>(want);
  }
}

}  // namespace taktor::test
