#include "engine/sequencer/silent_run.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/ring_reader.h"
#include "engine/song/song_prepare.h"
#include "platform/midi/midi_splitter.h"

namespace taktor::engine {
namespace {

// A position searched for this far into a song that does not end is given up.
constexpr uint64_t kLongestSearchUs = 24ull * 3600 * 1000000;
// FillStep calls in a row that write nothing although the rings were emptied: the song cannot
// go on (it never happens with a sound interpreter; the bound keeps the loop finite).
constexpr int kMostIdleCalls = 64;

// Reads what the interpreter wrote as playback would, without a sound: step delays move the
// song's clock on, tempo records change it at the tick playback applies them, measure records
// and MIDI messages are noted.
class SilentReader final : public RingRecordActions {
 public:
  SilentReader(ChannelChase* chase, SongPosition wanted) : chase_(chase), wanted_(wanted) {
    clock_.Start(g_engine.preparedTempo, g_engine.timebase);
    found_ = wanted.value == 0 || (wanted.unit == PositionUnit::kMeasure && wanted.value <= 1);
  }

  // Reads both rings to their ends and empties them.
  void Drain() {
    for (int port = 0; port < 2; ++port) {
      OutputRing& ring = *g_engine.outputRing[port];
      uint16_t read = ring.read.load(std::memory_order_relaxed);
      port_ = port;
      int32_t countdown = 0;
      while (ReadSongRecords(port, ring, read, countdown, *this) == RingReadEnd::kWaiting) {
        steps_[port] += static_cast<uint32_t>(countdown);
        countdown = 0;
        if (port == 0) {
          ClockTo(steps_[0]);
        }
      }
      ring.read.store(read, std::memory_order_relaxed);
    }
  }

  bool Found() const { return found_; }
  uint32_t FoundTick() const { return foundTick_; }
  bool TooFar() const { return clock_.Time() >= FineFromUs(kLongestSearchUs); }

  StartPoint Point(uint32_t tick) {
    ClockTo(tick);
    StartPoint point;
    point.set = true;
    point.step = tick;
    point.elapsedMs =
        static_cast<uint32_t>(std::min<uint64_t>(FloorUs(clock_.Time()) / 1000, UINT32_MAX));
    point.measure = measure_;
    point.clock = clock_;
    return point;
  }

  bool Dry(int, uint16_t) override { return false; }
  void Block(int port, uint16_t, const uint8_t* bytes, uint16_t n) override {
    if (chase_ == nullptr) {
      return;
    }
    splitPort_ = port;
    splitter_.Reset();
    splitter_.Split(bytes, n, &SilentReader::Emit, this);
  }
  // Playback applies the records of step s after tick s + 1 has passed.
  void Tempo(uint8_t ratio, uint8_t perTick) override {
    ClockTo(steps_[port_] + 1);
    clock_.Record(ratio, perTick);
  }
  void Measure(uint16_t measure) override {
    measure_ = measure;
    if (!found_ && wanted_.unit == PositionUnit::kMeasure && measure >= wanted_.value) {
      Find(steps_[port_]);
    }
  }

 private:
  static void Emit(void* user, const uint8_t* msg, size_t n) {
    auto* self = static_cast<SilentReader*>(user);
    self->chase_->Track(self->splitPort_, msg, static_cast<uint16_t>(n));
  }

  void Find(uint32_t tick) {
    found_ = true;
    foundTick_ = tick;
  }

  // The clock after `tick` ticks; a wanted time met on the way is found at the first tick that
  // reaches it.
  void ClockTo(uint32_t tick) {
    const bool timeWanted = !found_ && wanted_.unit == PositionUnit::kMs;
    const FineTime wantedTime = FineFromUs(uint64_t{wanted_.value} * 1000);
    while (ticks_ < tick) {
      if (clock_.Gliding()) {
        clock_.Tick();
        ++ticks_;
        if (timeWanted && clock_.Time() >= wantedTime) {
          Find(ticks_);
          return ClockTo(tick);
        }
        continue;
      }
      uint64_t n = tick - ticks_;
      if (timeWanted) {
        SongClock probe = clock_;
        uint64_t k = probe.TicksUntil(wantedTime);
        probe.Advance(k);
        if (probe.Time() < wantedTime) {
          ++k;
        }
        if (k <= n) {
          Find(ticks_ + static_cast<uint32_t>(k));
        }
      }
      clock_.Advance(n);
      ticks_ = tick;
    }
  }

  ChannelChase* chase_;
  SongPosition wanted_;
  platform::MidiSplitter splitter_;
  SongClock clock_;
  uint32_t ticks_ = 0;
  uint32_t steps_[2] = {0, 0};
  int port_ = 0;
  int splitPort_ = 0;
  uint16_t measure_ = 1;
  bool found_ = false;
  uint32_t foundTick_ = 0;
};

// Runs the interpreter up to `stop`, draining the rings after each call, until `done` holds.
// True when the stop was reached.
template <typename Done>
bool Interpret(SilentReader& reader, uint32_t stop, Done done) {
  for (int idle = 0; idle < kMostIdleCalls;) {
    const int16_t result = FillStepUntil(stop);
    reader.Drain();
    if (result == kStopReached) {
      return true;
    }
    if (done() || g_engine.workTrackMask.load(std::memory_order_relaxed) == 0) {
      return false;
    }
    idle = result == 0 ? idle + 1 : 0;
  }
  return false;
}

}  // namespace

bool FindSongTick(SongPosition position, uint32_t& tick) {
  PrepareSong();
  SilentReader reader(nullptr, position);
  if (reader.Found()) {
    tick = reader.FoundTick();
    return true;
  }
  if (position.unit == PositionUnit::kTick) {
    tick = position.value;
    return Interpret(reader, position.value, [] { return false; });
  }
  Interpret(reader, UINT32_MAX, [&] { return reader.Found() || reader.TooFar(); });
  tick = reader.FoundTick();
  return reader.Found();
}

StartPoint RunSilently(uint32_t tick, ChannelChase& chase) {
  SilentReader reader(&chase, {});
  Interpret(reader, tick, [] { return false; });
  EmptyOutputRings();
  return reader.Point(tick);
}

}  // namespace taktor::engine
