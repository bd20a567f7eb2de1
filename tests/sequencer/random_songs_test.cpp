// Random songs of legal size, made of any commands in any order (loops and same-measure
// references that may lead anywhere, exclusive data of any length, channel changes, tempo
// changes, markers, unknown commands), loaded, prepared and written out by FillStep with a
// draining consumer. Under the address and undefined-behaviour sanitizers this finds reads
// past a track's end and overflows; the stream itself is checked for what must hold for every
// song, and a consumer that lags behind must receive the same MIDI messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "engine/engine_state.h"
#include "engine/song/song_prepare.h"
#include "tests/sequencer/interpreter_fixture.h"
#include "tests/sequencer/midi_messages.h"

namespace taktor::test {
namespace {

using engine::g_engine;

constexpr int kSongs = 250;
constexpr int kEagerCalls = 3000;
constexpr size_t kMaxRecordsToCompare = 20000;

class SongDice {
 public:
  explicit SongDice(uint32_t seed) : rng_(seed) {}

  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  uint8_t Byte() { return static_cast<uint8_t>(Between(0, 255)); }
  uint8_t Data() { return static_cast<uint8_t>(Between(0, 127)); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  // Steps are mostly short and often 0, so that instants carry many events.
  uint8_t Step() { return OneIn(3) ? 0 : static_cast<uint8_t>(Between(1, OneIn(10) ? 255 : 6)); }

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
      case 6: {
        events.push_back(Cmd(0x98, Step(), Data(), Data()));
        const int continuations = OneIn(8) ? Between(0, 600) : Between(0, 6);
        for (int i = 0; i < continuations; ++i) {
          // Now and then an F7 data byte ends the message early.
          events.push_back(Cmd(0xF7, Byte(), OneIn(30) ? 0xF7 : Byte(), Byte()));
        }
        return;
      }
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
        events.push_back(Tempo(Byte(), Step(), OneIn(3) ? static_cast<uint8_t>(Between(1, 8)) : 0));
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
        events.push_back(LoopEnd(OneIn(40) ? 0 : static_cast<uint8_t>(Between(1, 3))));
        return;
      case 14: {
        // A reference to any measure; its link field left unresolved or set to any value.
        const uint16_t measure = static_cast<uint16_t>(OneIn(4) ? Between(0, 1023) : Between(0, 8));
        Event e = SameMeasure(measure);
        if (OneIn(3)) {
          const uint16_t link = static_cast<uint16_t>(Between(0, 0xFFFF));
          e.gate = static_cast<uint8_t>((link & 0xFC) | (e.gate & 0x03));
          e.velocity = static_cast<uint8_t>(link >> 8);
        }
        events.push_back(e);
        return;
      }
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
    song.Timebase(OneIn(2) ? kTimebases[Between(0, 7)] : Byte());
    song.Tempo(OneIn(20) ? 0 : Byte());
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
    for (int t = 0; t < engine::kTrackCount; ++t) {
      TrackBuilder& track = song.Track(t);
      track.Channel(OneIn(10) ? 0xFF : Byte());
      track.Key(Byte());
      track.StepShift(static_cast<int8_t>(OneIn(5) ? Byte() : Between(-4, 4)));
      track.Mode(OneIn(8) ? 1 : 0);
      std::vector<Event> events;
      loopStarts_ = 0;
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
  int loopStarts_ = 0;
};

// What holds for the stream of every song, finished or not.
void ExpectSoundStream(const RunResult& result, const RingDrain& drain) {
  EXPECT_EQ(drain.Tick(0), drain.Tick(1)) << "both ports get the same step delays";
  for (const OutputEntry& e : result.entries) {
    if (e.kind == EntryKind::kMidi) {
      EXPECT_GT(e.bytes.size(), 0u);
      EXPECT_LE(e.bytes.size(), engine::kBlockDataSize);
    }
  }
}

// A written-out song leaves no note sounding: every note-on has its note-off.
void ExpectNotesReleased(const std::vector<TimedMessage>& messages) {
  std::map<std::tuple<int, int, int>, int> sounding;
  for (const TimedMessage& m : messages) {
    if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes.size() == 3) {
      sounding[{m.port, m.bytes[0] & 0x0F, m.bytes[1]}] += m.bytes[2] != 0 ? 1 : -1;
    }
  }
  for (const auto& [note, count] : sounding) {
    EXPECT_EQ(count, 0) << "port " << std::get<0>(note) << " channel " << std::get<1>(note)
                        << " key " << std::get<2>(note);
  }
}

// The messages of each instant and port, in an order of their own: a track that waits for
// room lets the tracks after it write first, so only the order inside an instant may differ.
std::vector<TimedMessage> ByInstant(std::vector<TimedMessage> messages) {
  std::stable_sort(messages.begin(), messages.end(),
                   [](const TimedMessage& a, const TimedMessage& b) {
                     return std::tie(a.tick, a.port, a.bytes) < std::tie(b.tick, b.port, b.bytes);
                   });
  return messages;
}

TEST_F(InterpreterTest, RandomSongsPlayWithoutFaultAndAlikeForAnyConsumer) {
  SongDice dice(20240611u);
  int finished = 0;
  for (int i = 0; i < kSongs; ++i) {
    SCOPED_TRACE(testing::Message() << "song " << i);
    const SongBuilder song = dice.Song();
    drain_ = RingDrain();
    ASSERT_NO_FATAL_FAILURE(Load(song, "random"));
    const RunResult eager = Run(kEagerCalls);
    ExpectSoundStream(eager, drain_);
    if (!eager.finished) {
      continue;  // plays on (an endless loop); bounded here
    }
    ++finished;
    const std::vector<TimedMessage> messages = SplitMessages(eager.entries);
    ExpectNotesReleased(messages);

    // Again with a consumer that takes eight records of each ring per call. A song whose
    // stream is dominated by a track spinning without time until it is stopped would only
    // take long here; the eager run has checked it.
    const size_t records = drain_.Records(0).size() + drain_.Records(1).size();
    if (records > kMaxRecordsToCompare) {
      continue;
    }
    engine::PrepareSong();
    drain_ = RingDrain();
    const RunResult lagging = Run(static_cast<int>(4 * eager.calls + records / 4 + 100), {1, 8});
    ExpectSoundStream(lagging, drain_);
    ASSERT_TRUE(lagging.finished);
    EXPECT_EQ(ByInstant(SplitMessages(lagging.entries)), ByInstant(messages));
    if (HasFailure()) {
      return;  // one song's report is enough
    }
  }
  // The dice must make songs that end, or the comparison above tests nothing.
  EXPECT_GT(finished, kSongs / 2);
}

}  // namespace
}  // namespace taktor::test
