// Random songs of legal size, made of any commands in any order (loops and same-measure
// references that may lead anywhere, exclusive data of any length, channel changes, tempo
// changes, markers, unknown commands), for the tests that must hold for every song.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tools/song_builder/song_builder.h"

namespace taktor::test {

class SongDice {
 public:
  // `playable`: only songs that end: a timebase of 1 to 960 (every one of the S-MPU's clock
  // table, and others), a tempo of 8 to 250, tempo ratios of 32 to 128, no endless loop, no
  // command byte drawn at random.
  explicit SongDice(uint32_t seed, bool playable = false) : rng_(seed), playable_(playable) {}

  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint8_t Byte() { return static_cast<uint8_t>(Between(0, 255)); }
  uint8_t Data() { return static_cast<uint8_t>(Between(0, 127)); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  // Steps are mostly short and often 0, so that instants carry many events.
  uint8_t Step() { return OneIn(3) ? 0 : static_cast<uint8_t>(Between(1, OneIn(10) ? 255 : 6)); }

  // A track exclusive and the data events that follow it.
  void AddTrackExclusive(std::vector<Event>& events) {
    events.push_back(Cmd(0x98, Step(), Data(), Data()));
    const int continuations = OneIn(8) ? Between(0, 600) : Between(0, 6);
    for (int i = 0; i < continuations; ++i) {
      // Now and then an F7 data byte ends the message early.
      events.push_back(Cmd(0xF7, Byte(), OneIn(30) ? 0xF7 : Byte(), Byte()));
    }
  }

  // A tempo change where the track may hold one, else a control change.
  void AddTempoChange(std::vector<Event>& events) {
    if (!tempoHere_) {
      events.push_back(ControlChange(Data(), Data(), Step()));
      return;
    }
    events.push_back(Tempo(playable_ ? static_cast<uint8_t>(Between(32, 128)) : Byte(), Step(),
                           OneIn(3) ? static_cast<uint8_t>(Between(1, 8)) : 0));
  }

  // A reference to any measure; its link field left unresolved or set to any value.
  void AddSameMeasure(std::vector<Event>& events) {
    const uint16_t measure = static_cast<uint16_t>(OneIn(4) ? Between(0, 1023) : Between(0, 8));
    Event e = SameMeasure(measure);
    if (OneIn(3)) {
      const uint16_t link = static_cast<uint16_t>(Between(0, 0xFFFF));
      e.gate = static_cast<uint8_t>((link & 0xFC) | (e.gate & 0x03));
      e.velocity = static_cast<uint8_t>(link >> 8);
    }
    events.push_back(e);
  }

  // One command with whatever must follow it (the data events of a track exclusive).
  void AddCommand(std::vector<Event>& events) {
    switch (Between(0, 19)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        events.push_back(Note(Data(), Step(), static_cast<uint8_t>(Between(0, 12)), Data()));
        return;
      case 5:
        events.push_back(Cmd(static_cast<uint8_t>(0x90 + Between(0, 7)), Step(), Data(), Data()));
        return;
      case 6:
        AddTrackExclusive(events);
        return;
      case 7: {
        static const uint8_t kRoland[] = {0xDD, 0xDE, 0xDF};
        events.push_back(Cmd(kRoland[Between(0, 2)], Step(), Data(), Data()));
        return;
      }
      case 8:
        events.push_back(Cmd(0xE2, Step(), Data(), Data()));
        return;
      case 9:
        // Mostly a valid channel; sometimes off.
        events.push_back(Cmd(0xE6, Step(), static_cast<uint8_t>(Between(0, OneIn(6) ? 255 : 32))));
        return;
      case 10:
        AddTempoChange(events);
        return;
      case 11: {
        static const uint8_t kChannelMessages[] = {0xEA, 0xEB, 0xEC, 0xED, 0xEE};
        events.push_back(Cmd(kChannelMessages[Between(0, 4)], Step(), Data(), Data()));
        return;
      }
      case 12:
        // A few loops per track: passes multiply with every level of nesting.
        events.push_back(++loopStarts_ <= 4 ? LoopStart() : MeasureEnd());
        return;
      case 13:
        // Repeat counts stay small (and rarely endless) to keep each song short.
        events.push_back(
            LoopEnd(OneIn(40) && !playable_ ? 0 : static_cast<uint8_t>(Between(1, 3))));
        return;
      case 14:
        AddSameMeasure(events);
        return;
      case 15:
        events.push_back(MeasureEnd());
        return;
      case 16: {
        static const uint8_t kMarkers[] = {0xF5, 0xF6, 0xF7};
        events.push_back(Cmd(kMarkers[Between(0, 2)], Byte(), Byte(), Byte()));
        return;
      }
      case 17:
        // Any command byte at all, an early end of track included.
        if (playable_) {
          events.push_back(ControlChange(Data(), Data(), Step()));
          return;
        }
        events.push_back(Cmd(static_cast<uint8_t>(Between(0x80, 0xFF)), Step(), Byte(), Byte()));
        return;
      default:
        events.push_back(ControlChange(Data(), Data(), Step()));
        return;
    }
  }

  SongBuilder Song() {
    static const uint8_t kTimebases[] = {0, 3, 24, 48, 96, 120, 240, 255};
    SongBuilder song;
    // The S-MPU's table, then timebases off it: ones a clock code holds in whole steps and
    // ones whose steps are no whole number of clocks.
    static const uint16_t kPlayableTimebases[] = {3,   6,   12,  15, 24,  30,  48,  60,
                                                  96,  120, 240, 1,  7,   80,  100, 200,
                                                  384, 480, 960, 72, 160, 250, 500, 720};
    if (playable_) {
      constexpr int kCount = sizeof kPlayableTimebases / sizeof kPlayableTimebases[0];
      song.Timebase(OneIn(4) ? static_cast<uint16_t>(Between(1, 960))
                             : kPlayableTimebases[Between(0, kCount - 1)]);
      song.Tempo(static_cast<uint8_t>(Between(8, 250)));
    } else {
      song.Timebase(OneIn(2) ? kTimebases[Between(0, 7)] : Byte());
      song.Tempo(OneIn(20) ? 0 : Byte());
    }
    song.PlayBias(OneIn(2) ? 0 : Byte());
    for (int n = 0; n < 8; ++n) {
      std::vector<uint8_t> data(static_cast<size_t>(Between(0, 24)));
      for (uint8_t& b : data) {
        // Placeholders often; any other byte but the terminator.
        b = OneIn(3) ? static_cast<uint8_t>(Between(0x80, 0x84)) : Data();
      }
      if (OneIn(2)) {
        data.push_back(0xF7);
      }
      song.UserExclusive(n, data);
    }
    for (int t = 0; t < 18; ++t) {
      TrackBuilder& track = song.Track(t);
      track.Channel(OneIn(10) ? 0xFF : Byte());
      track.Key(Byte());
      track.StepShift(static_cast<int8_t>(OneIn(5) && !playable_ ? Byte() : Between(-4, 4)));
      track.Mode(OneIn(8) ? 1 : 0);
      std::vector<Event> events;
      loopStarts_ = 0;
      // Tempo changes of two tracks at one instant take effect in track order on the S-MPU
      // path and port by port on the MME path; playable songs change the tempo in track 0 only.
      tempoHere_ = !playable_ || t == 0;
      const int commands = OneIn(6) ? 0 : Between(1, 50);
      for (int i = 0; i < commands; ++i) {
        AddCommand(events);
      }
      track.Events(events);
    }
    return song;
  }

 private:
  std::mt19937 rng_;
  bool playable_;
  bool tempoHere_ = true;
  int loopStarts_ = 0;
};

}  // namespace taktor::test
