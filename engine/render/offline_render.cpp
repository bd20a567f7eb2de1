// Runs on the caller's thread only; the engine's timer is never started.
#include "engine/render/offline_render.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/engine_state.h"
#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/output_ring.h"
#include "engine/sequencer/play_start.h"
#include "engine/sequencer/ring_reader.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"
#include "engine/song_clock.h"
#include "platform/clock.h"
#include "platform/midi/midi_splitter.h"

namespace taktor::render {
namespace {

using engine::g_engine;
using engine::OutputRing;

// Sounding notes per port, channel and key, counted from the messages that went out.
class NoteTracker {
 public:
  void Track(int port, const uint8_t* msg, size_t n) {
    if (n < 3) {
      return;
    }
    uint8_t kind = msg[0] & 0xF0;
    uint8_t& count = counts_[port][msg[0] & 0x0F][msg[1] & 0x7F];
    if (kind == 0x90 && msg[2] != 0) {
      ++count;
    } else if ((kind == 0x80 || kind == 0x90) && count > 0) {
      --count;
    }
  }
  // Emits a note-off for every note still sounding and forgets them.
  template <typename Emit>
  void ReleaseAll(uint8_t status, uint8_t velocity, Emit emit) {
    for (int p = 0; p < 2; ++p) {
      for (int ch = 0; ch < 16; ++ch) {
        for (int key = 0; key < 128; ++key) {
          for (; counts_[p][ch][key] > 0; --counts_[p][ch][key]) {
            uint8_t off[3] = {static_cast<uint8_t>(status | ch), static_cast<uint8_t>(key),
                              velocity};
            emit(p, off);
          }
        }
      }
    }
  }

 private:
  uint8_t counts_[2][16][128] = {};
};

class Renderer final : public engine::RingRecordActions {
 public:
  Renderer(const OfflineOptions& options, OfflineSink& sink) : options_(options), sink_(sink) {}

  OfflineResult Run(const char* path) {
    OfflineResult result;
    result.code = path != nullptr ? engine::LoadSong(path) : 0;
    if (result.code != 0) {
      return result;
    }
    Start();
    clock_.Start(g_engine.songTempo.load(), g_engine.timebase);
    if (g_engine.startPoint.set) {
      clock_ = g_engine.startPoint.clock;  // the song goes on at its tempo at the point
    }
    const engine::FineTime origin = clock_.Time();
    result.timebase = g_engine.timebase;
    result.initialUsPerTick = clock_.UsPerTick();
    sink_.TickLength({0, 0}, clock_.Divisor());
    if (preRoll_) {
      RunPreRoll();
    }
    result.preRollUs = preRollUs_;
    result.preRollTicks = preRollTicks_;
    // Tick T of the song starts where the timer starts counting; see the header.
    tickBase_ = preRoll_ ? static_cast<int64_t>(preRollTicks_) : -1;
    // Without it, song tick 1 (one tick length on the clock) is the output's start.
    songStart_ = preRoll_ ? engine::FineFromUs(static_cast<uint64_t>(preRollUs_)) : 0;
    clockStart_ = origin + (preRoll_ ? 0 : clock_.FineLength());
    timeUs_ = OutputUs();
    progressFromUs_ = platform::CurrentClock().NowUs();
    RunSong();
    result.end = last_;
    result.cut = cut_;
    result.stopped = stopped_;
    return result;
  }

  // Ring records, as the reader hands them over.
  bool Dry(int port, uint16_t read) override {
    OutputRing& ring = Ring(port);
    ring.read.store(read);
    while (engine::FillStep() == 1) {
    }
    return ring.read.load() != ring.write.load();
  }

  void Block(int port, uint16_t, const uint8_t* bytes, uint16_t n) override {
    Deliver(port, inPreRoll_ ? PreRollPosition(preRollMs_[port]) : SongPosition(), bytes, n);
  }

  // A control file message lands at the tick of its time, or later where rounding to ticks
  // would bring it nearer to the port's last one than the pause between them: the file keeps
  // the modules' pacing at any tempo.
  void Control(int port, const uint8_t* bytes, uint16_t n) override {
    const int64_t ms = preRollMs_[port];
    OfflinePosition at = PreRollPosition(ms);
    if (controlTick_[port] >= 0) {
      at.tick = static_cast<uint32_t>(
          std::max<int64_t>(at.tick, controlTick_[port] + TicksAtLeast(ms - controlMs_[port])));
    }
    controlTick_[port] = at.tick;
    controlMs_[port] = ms;
    sink_.ControlFileBlock(port);
    Deliver(port, at, bytes, n);
  }

  void Deliver(int port, OfflinePosition at, const uint8_t* bytes, uint16_t n) {
    port_ = port;
    at_ = at;
    splitter_.Reset();
    splitter_.Split(bytes, n, &Renderer::Emit, this);
    sink_.BlockEnd(port, inPreRoll_);
  }

  void Tempo(uint8_t ratio, uint8_t perTick) override { clock_.Record(ratio, perTick); }

  void Measure(uint16_t) override {}

 private:
  // The play start of real-time playback. Offline, ports A and B are two separate outputs, so
  // the pre-roll has reset messages for both. The reset masks are the export's own; the
  // engine's are given back afterwards.
  void Start() {
    engine::PlayStart start;
    start.preRoll = options_.resets;
    start.controlFiles = options_.controlFiles;
    start.ports.hasDevice[0] = start.ports.hasDevice[1] = true;
    start.startTick = options_.startTick;
    const uint32_t saved[2] = {g_engine.portResetMask[0], g_engine.portResetMask[1]};
    if (options_.resets) {
      g_engine.portResetMask[0] = options_.resetMask[0];
      g_engine.portResetMask[1] = options_.resetMask[1];
    }
    preRoll_ = engine::StartPlay(start);
    g_engine.portResetMask[0] = saved[0];
    g_engine.portResetMask[1] = saved[1];
  }

  OutputRing& Ring(int port) { return *g_engine.outputRing[port]; }

  // Reads one port's records from its ring's read index and publishes the new index.
  engine::RingReadEnd Read(int port, bool preRoll) {
    OutputRing& ring = Ring(port);
    uint16_t read = ring.read.load();
    const engine::RingReadEnd end =
        preRoll ? engine::ReadPreRollRecords(port, ring, read, countdown_[port], *this)
                : engine::ReadSongRecords(port, ring, read, countdown_[port], *this);
    ring.read.store(read);
    return end;
  }

  static void Emit(void* user, const uint8_t* msg, size_t n) {
    auto* self = static_cast<Renderer*>(user);
    if (!self->inPreRoll_) {
      self->notes_.Track(self->port_, msg, n);
    }
    self->sink_.Message(self->port_, self->at_, msg, n, self->inPreRoll_);
    self->last_ = self->at_;
    if (!self->inPreRoll_) {
      ++self->songMessages_;
    }
  }

  // True once a bound of the options other than time is reached.
  bool BoundReached() const {
    return (options_.maxTicks != 0 && tick_ > options_.maxTicks) ||
           (options_.maxMessages != 0 && songMessages_ >= options_.maxMessages);
  }

  // The reset messages and their pauses, as the timer's pre-roll pass plays them: each pause
  // moves the port's time on by its milliseconds.
  void RunPreRoll() {
    inPreRoll_ = true;
    for (int p = 0; p < 2; ++p) {
      countdown_[p] = 0;
      while (Read(p, true) == engine::RingReadEnd::kWaiting) {
        preRollMs_[p] += countdown_[p];
        countdown_[p] = 0;
      }
    }
    inPreRoll_ = false;
    preRollUs_ = std::max(preRollMs_[0], preRollMs_[1]) * 1000;
    int64_t ticks = NearestTick(preRollUs_);
    // The song keeps its distance from the last control file message, as the messages do.
    for (int p = 0; p < 2; ++p) {
      if (controlTick_[p] >= 0) {
        ticks = std::max(ticks, controlTick_[p] + TicksAtLeast(preRollUs_ / 1000 - controlMs_[p]));
      }
    }
    preRollTicks_ = static_cast<uint32_t>(ticks);
  }

  // The fewest whole ticks at the song's first tempo that last `ms` milliseconds or more.
  int64_t TicksAtLeast(int64_t ms) const {
    const engine::FineTime length = clock_.FineLength();
    return static_cast<int64_t>(
        (engine::FineFromUs(static_cast<uint64_t>(ms) * 1000) + length - 1) / length);
  }

  // The nearest whole tick at the song's first tempo to `us`.
  int64_t NearestTick(int64_t us) const {
    const engine::FineTime length = clock_.FineLength();
    return static_cast<int64_t>((engine::FineFromUs(static_cast<uint64_t>(us)) + length / 2) /
                                length);
  }

  OfflinePosition PreRollPosition(int64_t ms) const {
    int64_t us = ms * 1000;
    return {static_cast<uint32_t>(NearestTick(us)), us};
  }

  // The output time of the clock's last tick, to the nearest microsecond.
  int64_t OutputUs() const {
    const engine::FineTime t = clock_.Time();
    const engine::FineTime song = t > clockStart_ ? t - clockStart_ : 0;
    return static_cast<int64_t>(engine::NearestUs(songStart_ + song));
  }
  // The same, before rounding, for the bound on the output's length.
  engine::FineTime OutputFine(engine::FineTime clockTime) const {
    return songStart_ + (clockTime > clockStart_ ? clockTime - clockStart_ : 0);
  }

  OfflinePosition SongPosition() const {
    int64_t tick = tickBase_ + tick_;
    return {static_cast<uint32_t>(tick < 0 ? 0 : tick), timeUs_};
  }

  void ReleaseSounding() {
    notes_.ReleaseAll(g_engine.noteOffStatus, g_engine.noteOffVelocity,
                      [this](int port, const uint8_t* off) {
                        sink_.Message(port, SongPosition(), off, 3, false);
                        last_ = SongPosition();
                      });
  }

  // The clock is read once per kProgressCheckUs of output at most, the report made once per
  // interval of it.
  void ReportProgress() {
    constexpr int64_t kProgressCheckUs = 10000;
    if (timeUs_ < nextProgressCheckUs_) {
      return;
    }
    nextProgressCheckUs_ = timeUs_ + kProgressCheckUs;
    const uint64_t now = platform::CurrentClock().NowUs();
    if (now - progressFromUs_ < uint64_t{options_.progressIntervalMs} * 1000) {
      return;
    }
    progressFromUs_ = now;
    options_.progress(timeUs_);
  }

  void RunSong() {
    // After the pre-roll both countdowns stand at 1: the song's first step delay follows on
    // the first tick.
    countdown_[0] = countdown_[1] = 1;
    bool ended[2] = {false, false};
    while (!ended[0] || !ended[1]) {
      // Ticks in which nothing falls due are skipped in one go while the tempo holds still.
      int64_t idle = std::numeric_limits<int64_t>::max();
      for (int p = 0; p < 2; ++p) {
        if (!ended[p]) {
          idle = std::min<int64_t>(idle, countdown_[p] - 1);
        }
      }
      if (options_.maxTicks != 0) {
        idle = std::min<int64_t>(idle, int64_t{options_.maxTicks} - tick_);
      }
      const engine::FineTime maxFine = engine::FineFromUs(static_cast<uint64_t>(options_.maxUs));
      if (!clock_.Gliding() && idle > 0 &&
          OutputFine(clock_.Time() + engine::FineTime{static_cast<uint64_t>(idle) + 1} *
                                         clock_.FineLength()) < maxFine) {
        tick_ += idle;
        clock_.Advance(static_cast<uint64_t>(idle));
        for (int p = 0; p < 2; ++p) {
          if (!ended[p]) {
            countdown_[p] -= static_cast<int32_t>(idle);
          }
        }
      }
      ++tick_;
      const uint64_t before = clock_.Divisor();
      clock_.Tick();  // the tick passes; a gradual change moves one step
      timeUs_ = OutputUs();
      if (OutputFine(clock_.Time()) >= maxFine || BoundReached()) {
        cut_ = true;
        break;
      }
      if (sink_.Stopped() ||
          (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))) {
        stopped_ = true;
        break;
      }
      if (options_.progress) {
        ReportProgress();
      }
      for (int p = 0; p < 2; ++p) {
        if (!ended[p]) {
          --countdown_[p];
          const engine::RingReadEnd end = Read(p, false);
          // Dry here means written out: Dry refilled as far as the song goes.
          ended[p] = end == engine::RingReadEnd::kStreamEnd || end == engine::RingReadEnd::kDry;
        }
      }
      if (clock_.Divisor() != before) {
        sink_.TickLength(SongPosition(), clock_.Divisor());
      }
    }
    if (stopped_) {
      return;  // nothing more is taken
    }
    ReleaseSounding();
    if (cut_) {
      last_ = SongPosition();
    }
  }

  const OfflineOptions& options_;
  OfflineSink& sink_;
  platform::MidiSplitter splitter_;
  NoteTracker notes_;
  int port_ = 0;
  OfflinePosition at_{};
  bool preRoll_ = false;  // the rings begin with a pre-roll
  bool inPreRoll_ = false;
  int64_t controlTick_[2] = {-1, -1};  // the last control file message of each port
  int64_t controlMs_[2] = {0, 0};
  OfflinePosition last_{};
  bool cut_ = false;
  bool stopped_ = false;
  int64_t nextProgressCheckUs_ = 0;
  uint64_t progressFromUs_ = 0;  // clock time of the last report, or of the start

  engine::SongClock clock_;
  engine::FineTime songStart_ = 0;   // output time of the clock's start (the pre-roll's end)
  engine::FineTime clockStart_ = 0;  // clock time that lands on songStart_
  int64_t preRollMs_[2] = {0, 0};
  int64_t preRollUs_ = 0;
  uint32_t preRollTicks_ = 0;
  int64_t tickBase_ = 0;
  int64_t tick_ = 0;
  int64_t timeUs_ = 0;
  int32_t countdown_[2] = {};
  uint64_t songMessages_ = 0;
};

}  // namespace

OfflineResult RenderOffline(const char* path, const OfflineOptions& options, OfflineSink& sink) {
  // The splitter's exclusive buffer makes the renderer large: keep it off the stack.
  auto renderer = std::make_unique<Renderer>(options, sink);
  return renderer->Run(path != nullptr ? path : "");
}

OfflineResult RenderLoadedSong(const OfflineOptions& options, OfflineSink& sink) {
  auto renderer = std::make_unique<Renderer>(options, sink);
  return renderer->Run(nullptr);
}

}  // namespace taktor::render
