#include "bench/export/bench_songs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/song_builder/song_builder.h"

namespace taktor::bench {
namespace {

using test::Cmd;
using test::ControlChange;
using test::Event;
using test::Note;

constexpr uint8_t kProgramChange = 0xEC;
constexpr uint8_t kPitchBend = 0xEE;
constexpr size_t kMaxEventsPerTrack = (0xFFFC - 44) / 4 - 1;  // room for the end event

// Events placed at absolute ticks; the step bytes are worked out when the track is written.
class Timeline {
 public:
  void At(long tick, Event e) { events_.push_back({tick, e}); }

  // Step bytes from each event to the next. The song's time is the sum of the steps written so
  // far; a distance beyond what the last step byte can take goes into silent rests (a note of
  // gate 0 sounds nothing and only moves time on).
  std::vector<Event> Steps(long endTick) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    std::vector<Event> out;
    long now = 0;
    auto advance = [&](long to) {
      while (now < to) {
        if (out.empty() || out.back().step == 255) out.push_back(Note(0, 0, 0, 0));
        long add = std::min<long>(to - now, 255 - out.back().step);
        out.back().step = static_cast<uint8_t>(out.back().step + add);
        now += add;
      }
    };
    for (const Timed& timed : events_) {
      advance(timed.tick);
      Event e = timed.e;
      e.step = 0;
      out.push_back(e);
    }
    advance(endTick);
    return out;
  }

 private:
  struct Timed {
    long tick;
    Event e;
  };
  std::vector<Timed> events_;
};

void Count(const std::vector<Event>& events, SongFigures* f, bool* sounds) {
  for (const Event& e : events) {
    if (e.command < 0x80 && e.gate > 0 && e.velocity > 0) {
      ++f->noteOns;
      *sounds = true;
    } else if (e.command == 0xEB || e.command == kProgramChange) {
      ++f->controllers;
    } else if (e.command == kPitchBend) {
      ++f->pitchBends;
    }
  }
}

bool Write(const test::SongBuilder& song, const std::string& path) {
  std::vector<uint8_t> bytes = song.Build();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// ---- The arrangement ----------------------------------------------------------------------

constexpr int kBar = 192;  // ticks at timebase 48 in 4/4
enum class Motion { kNone, kPedal, kSwell, kModulation, kBends };

struct Part {
  uint8_t channel;
  uint8_t program;
  uint8_t volume, pan, reverb, chorus;
  int every;      // ticks between onsets
  int offset;     // first onset in the bar
  int gate;       // ticks a note is held
  int tones;      // chord tones struck together; 0 = the drum pattern
  bool arpeggio;  // one chord tone per onset, walking up the chord
  int root;       // key of the chord root's C
  uint8_t velocity;
  int barsApart;  // plays every n-th bar
  Motion motion;
};

// clang-format off
constexpr Part kParts[] = {
  // ch prog vol pan rev cho  every off gate tones arp   root vel bars motion
  {0,   0,  100, 56, 40, 0,   48,  0,  40,  2, false, 60,  84, 1, Motion::kPedal},       // piano
  {1,  33,  110, 64, 20, 0,   24,  0,  20,  1, false, 36,  96, 1, Motion::kNone},        // bass
  {2,  48,   90, 40, 70, 20,  kBar, 0, 190, 4, false, 60,  70, 1, Motion::kSwell},       // strings
  {3,  89,   80, 88, 70, 40,  kBar, 0, 190, 3, false, 48,  64, 1, Motion::kSwell},       // pad
  {4,  80,   96, 64, 50, 30,  24,  0,  20,  1, false, 72,  90, 1, Motion::kBends},       // lead
  {5,  27,   80, 30, 40, 40,  12,  0,  10,  1, true,  60,  72, 1, Motion::kNone},        // guitar
  {6,  61,   90, 72, 50, 0,   96,  36, 12,  3, false, 60, 100, 1, Motion::kNone},        // brass
  {7,  52,   70, 64, 80, 30,  kBar, 0, 190, 2, false, 60,  60, 1, Motion::kNone},        // choir
  {8,  12,   80, 96, 40, 0,   24,  12, 10,  1, true,  72,  80, 1, Motion::kNone},        // marimba
  {9,   0,  110, 64, 30, 0,   0,   0,  6,   0, false, 0,  100, 1, Motion::kNone},        // drums
  {10, 73,   80, 80, 60, 0,   48,  0,  44,  1, true,  72,  80, 1, Motion::kModulation},  // flute
  {11, 45,   80, 48, 50, 0,   48,  24, 8,   1, true,  48,  84, 1, Motion::kNone},        // pizzicato
  {12, 46,   70, 20, 60, 0,   12,  0,  30,  1, true,  60,  70, 2, Motion::kNone},        // harp
  {13, 47,  100, 64, 60, 0,   kBar, 0, 90,  1, false, 36, 100, 1, Motion::kNone},        // timpani
  {14, 50,   80, 100, 70, 40, kBar, 0, 190, 2, false, 48,  64, 1, Motion::kNone},        // synth strings
  {15, 11,   80, 108, 60, 20, 48,  0,  40,  2, false, 72,  76, 1, Motion::kNone},        // vibraphone
};
// clang-format on

// C, Am, F, G: one chord a bar. Tones from the root, up to an octave.
constexpr int kRoots[4] = {0, 9, 5, 7};
constexpr int kMajor[4] = {0, 4, 7, 12};
constexpr int kMinor[4] = {0, 3, 7, 12};

uint8_t ChordKey(int bar, const Part& part, int tone) {
  const int* tones = bar % 4 == 1 ? kMinor : kMajor;
  int key = part.root + kRoots[bar % 4] + tones[tone % 4] + 12 * (tone / 4);
  return static_cast<uint8_t>(std::clamp(key, 0, 127));
}

void Drums(Timeline& t, long start, int bar) {
  for (int at : {0, 72, 96}) t.At(start + at, Note(36, 0, 6, 110));  // kick
  for (int at : {48, 144}) t.At(start + at, Note(38, 0, 6, 100));    // snare
  for (int at = 0; at < kBar; at += 12) {
    t.At(start + at, Note(at == 180 ? 46 : 42, 0, 6, at % 24 == 0 ? 90 : 64));  // hi-hat
  }
  if (bar % 4 == 0) t.At(start, Note(49, 0, 6, 100));  // crash
}

void Motions(Timeline& t, long start, const Part& part) {
  static constexpr uint8_t kSwell[8] = {70, 80, 92, 104, 116, 124, 110, 90};
  switch (part.motion) {
    case Motion::kNone:
      break;
    case Motion::kPedal:
      t.At(start + 1, ControlChange(64, 127));
      t.At(start + kBar - 2, ControlChange(64, 0));
      break;
    case Motion::kSwell:
      for (int k = 0; k < 8; ++k) t.At(start + 24 * k, ControlChange(11, kSwell[k]));
      break;
    case Motion::kModulation:
      for (int k = 4; k < 8; ++k) t.At(start + 24 * k, ControlChange(1, uint8_t(k * 12)));
      t.At(start + kBar - 1, ControlChange(1, 0));
      break;
    case Motion::kBends:
      // Beat 3 bends up a semitone in eight moves, beat 4 comes back in four.
      for (int k = 1; k <= 8; ++k) {
        int v = 8192 + 512 * k;
        t.At(start + 96 + 3 * k, Cmd(kPitchBend, 0, uint8_t(v & 0x7F), uint8_t(v >> 7)));
      }
      for (int k = 1; k <= 4; ++k) {
        int v = 8192 + 4096 - 1024 * k;
        t.At(start + 144 + 3 * k, Cmd(kPitchBend, 0, uint8_t(v & 0x7F), uint8_t(v >> 7)));
      }
      break;
  }
}

std::vector<Event> ArrangedPart(const Part& part, int bars) {
  Timeline t;
  t.At(0, Cmd(kProgramChange, 0, part.program));
  t.At(0, ControlChange(7, part.volume));
  t.At(0, ControlChange(10, part.pan));
  t.At(0, ControlChange(91, part.reverb));
  t.At(0, ControlChange(93, part.chorus));
  // The music starts on the second bar, after the set-up.
  for (int bar = 0; bar < bars; ++bar) {
    long start = static_cast<long>(bar + 1) * kBar;
    Motions(t, start, part);
    if (bar % part.barsApart != 0) continue;
    if (part.tones == 0) {
      Drums(t, start, bar);
      continue;
    }
    int onset = 0;
    for (int at = part.offset; at < kBar; at += part.every, ++onset) {
      if (part.arpeggio) {
        t.At(start + at,
             Note(ChordKey(bar, part, onset % 6), 0, uint8_t(part.gate), part.velocity));
        continue;
      }
      for (int tone = 0; tone < part.tones; ++tone) {
        t.At(start + at, Note(ChordKey(bar, part, tone), 0, uint8_t(part.gate), part.velocity));
      }
    }
  }
  return t.Steps(static_cast<long>(bars + 1) * kBar);
}

}  // namespace

bool WriteArrangedSong(double minutes, const std::string& path, SongFigures* figures) {
  constexpr int kTempo = 120;
  test::SongBuilder song;
  song.Title("Export benchmark: arrangement").Timebase(48).Tempo(kTempo);
  const int bars = static_cast<int>(minutes * kTempo / 4);
  *figures = {};
  for (const Part& part : kParts) {
    std::vector<Event> events = ArrangedPart(part, bars);
    if (events.size() > kMaxEventsPerTrack) return false;
    bool sounds = false;
    Count(events, figures, &sounds);
    figures->channels += sounds ? 1 : 0;
    song.Track(part.channel).Channel(part.channel).Events(events);
  }
  figures->seconds = (bars + 1) * 4 * 60.0 / kTempo;
  return Write(song, path);
}

bool WriteMachineGunSong(double minutes, int ticksBetweenNotes, const std::string& path,
                         SongFigures* figures) {
  constexpr int kTimebase = 96;
  constexpr int kTempo = 120;
  test::SongBuilder song;
  song.Title("Export benchmark: machine gun").Timebase(kTimebase).Tempo(kTempo);
  const long ticks = static_cast<long>(minutes * kTempo * kTimebase);
  const int step = std::clamp(ticksBetweenNotes, 3, 255);
  *figures = {};
  for (int t = 0; t < 16; ++t) {
    std::vector<Event> events;
    for (long at = 0; at < ticks; at += step) {
      if (at % kTimebase == 0) {
        events.push_back(ControlChange(11, static_cast<uint8_t>(at / kTimebase % 128)));
      }
      events.push_back(Note(static_cast<uint8_t>(36 + (at / step * 5 + t * 7) % 60),
                            static_cast<uint8_t>(step), static_cast<uint8_t>(step - 2), 90));
    }
    if (events.size() > kMaxEventsPerTrack) return false;
    bool sounds = false;
    Count(events, figures, &sounds);
    figures->channels += sounds ? 1 : 0;
    song.Track(t).Channel(static_cast<uint8_t>(t)).Events(events);
  }
  figures->seconds = static_cast<double>(ticks) * 60.0 / (kTempo * kTimebase);
  return Write(song, path);
}

}  // namespace taktor::bench
