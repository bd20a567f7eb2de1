// Runs on the caller's thread only; the engine's timer is never started.
#include "cli/offline_render.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/engine_state.h"
#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/output_ring.h"
#include "engine/sequencer/reset.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"
#include "platform/devices/midi_splitter.h"

namespace taktor::cli {
namespace {

using engine::g_engine;
using engine::OutputRing;

constexpr int64_t kEnded = std::numeric_limits<int64_t>::max();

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

class Renderer {
 public:
  Renderer(const OfflineOptions& options, OfflineSink& sink) : options_(options), sink_(sink) {}

  OfflineResult Run(const char* path) {
    OfflineResult result;
    result.code = engine::LoadSong(path);
    if (result.code != 0) {
      return result;
    }
    StartLikePlayback();
    usPerTick_ = g_engine.usPerTick.load();
    result.timebase = g_engine.timebase;
    result.initialUsPerTick = usPerTick_;
    sink_.TickLength({0, 0}, usPerTick_);
    if (options_.resets) {
      RunPreRoll();
    }
    result.preRollUs = preRollUs_;
    result.preRollTicks = preRollTicks_;
    // Tick T of the song starts where the timer starts counting; see the header.
    tickBase_ = options_.resets ? static_cast<int64_t>(preRollTicks_) : -1;
    timeUs_ = options_.resets ? preRollUs_ : -static_cast<int64_t>(usPerTick_);
    RunSong();
    result.end = last_;
    result.cut = cut_;
    return result;
  }

 private:
  // What a fresh play start does before the timer runs: options in force, song prepared,
  // reset pre-roll in the rings.
  void StartLikePlayback() {
    uint32_t options = g_engine.optionMask;
    g_engine.useNoteOffMsg8nxx40 = (options & OPT_NOTE_OFF_8N) ? 1 : 0;
    g_engine.sendAllNoteOff = (options & OPT_ALL_NOTES_OFF) ? 1 : 0;
    g_engine.sendActiveSensing = (options & OPT_ACTIVE_SENSING) ? 1 : 0;
    g_engine.retriggerMode = (options & OPT_RETRIGGER) ? 1 : 0;
    g_engine.noteOffStatus = g_engine.useNoteOffMsg8nxx40 ? 0x80 : 0x90;
    g_engine.noteOffVelocity = g_engine.useNoteOffMsg8nxx40 ? 0x40 : 0;
    engine::PrepareSong();
    if (options_.resets) {
      g_engine.portResetMask[0] = options_.resetMask[0];
      g_engine.portResetMask[1] = options_.resetMask[1];
      // The reset writer leaves out ports without a device and a port that shares port A's
      // device. Offline, A and B are two separate outputs: give them two distinct stand-in
      // handles for the call, and take them back at once (nothing is ever sent to them).
      uint16_t saved[2] = {g_engine.midiOutHandle[0], g_engine.midiOutHandle[1]};
      g_engine.midiOutHandle[0] = 1;
      g_engine.midiOutHandle[1] = 2;
      engine::ResetToRing(engine::RESET_START, 0);
      engine::ResetToRing(engine::RESET_CC_VOLUME, 127);
      g_engine.midiOutHandle[0] = saved[0];
      g_engine.midiOutHandle[1] = saved[1];
      engine::RingPut1(0, engine::REC_PREROLL_END);
      engine::RingPut1(1, engine::REC_PREROLL_END);
    }
  }

  OutputRing& Ring(int port) { return *g_engine.outputRing[port]; }

  // True when a record is available at the ring's read index, refilling from the interpreter
  // when the ring ran dry. False at the end of the stream.
  bool Available(int port) {
    OutputRing& ring = Ring(port);
    if (ring.read.load() != ring.write.load()) {
      return true;
    }
    while (engine::FillStep() == 1) {
    }
    return ring.read.load() != ring.write.load();
  }

  void Advance(int port, uint16_t n) {
    OutputRing& ring = Ring(port);
    ring.read.store(static_cast<uint16_t>((ring.read.load() + n) % engine::kRingDataSize));
  }

  void DeliverBlock(int port, OfflinePosition at, bool preRoll) {
    OutputRing& ring = Ring(port);
    const uint8_t* record = ring.data + ring.read.load();
    uint16_t n = engine::ReadU16(record + 1);
    port_ = port;
    at_ = at;
    preRoll_ = preRoll;
    splitter_.Reset();
    splitter_.Split(record + engine::kBlockHeaderSize, n, &Renderer::Emit, this);
    Advance(port, static_cast<uint16_t>(engine::kBlockHeaderSize + n));
  }

  static void Emit(void* user, const uint8_t* msg, size_t n) {
    auto* self = static_cast<Renderer*>(user);
    if (!self->preRoll_) {
      self->notes_.Track(self->port_, msg, n);
    }
    self->sink_.Message(self->port_, self->at_, msg, n, self->preRoll_);
    self->last_ = self->at_;
  }

  // The reset messages and their pauses, as the timer's pre-roll pass plays them.
  void RunPreRoll() {
    int64_t delayMs[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
      bool done = false;
      while (!done && Available(p)) {
        OutputRing& ring = Ring(p);
        const uint8_t* record = ring.data + ring.read.load();
        switch (record[0]) {
          case engine::REC_PREROLL_DELAY:
            delayMs[p] += engine::ReadU16(record + 1);
            Advance(p, 3);
            break;
          case engine::REC_PREROLL_END:
            Advance(p, 1);
            done = true;
            break;
          case engine::REC_MIDI_BLOCK:
            DeliverBlock(p, PreRollPosition(delayMs[p]), true);
            break;
          case engine::REC_WRAP:
            ring.read.store(0);
            break;
          default:
            done = true;  // not a pre-roll record: the stream ends here
            break;
        }
      }
    }
    preRollUs_ = std::max(delayMs[0], delayMs[1]) * 1000;
    preRollTicks_ = static_cast<uint32_t>((preRollUs_ + usPerTick_ / 2) / usPerTick_);
  }

  OfflinePosition PreRollPosition(int64_t ms) const {
    int64_t us = ms * 1000;
    return {static_cast<uint32_t>((us + usPerTick_ / 2) / usPerTick_), us};
  }

  OfflinePosition SongPosition() const {
    int64_t tick = tickBase_ + tick_;
    return {static_cast<uint32_t>(tick < 0 ? 0 : tick), timeUs_};
  }

  void ApplyTempoRecord(uint8_t ratio, uint8_t perTick) {
    if (perTick == 0) {
      ratio_ = ratio;
      target_ = 0;
      Recompute();
    } else {
      target_ = ratio;
      step_ = perTick;
    }
  }

  void GradualStep() {
    if (target_ == 0) {
      return;
    }
    if (std::abs(target_ - ratio_) <= step_) {
      ratio_ = target_;
      target_ = 0;
    } else {
      ratio_ += target_ > ratio_ ? step_ : -step_;
    }
    Recompute();
  }

  void Recompute() {
    usPerTick_ = engine::UsPerTickForRatio(ratio_, g_engine.songTempo.load(), g_engine.timebase);
  }

  // The records of `port` that fall due at the current tick.
  void ConsumeDue(int port) {
    while (countdown_[port] != kEnded && countdown_[port] <= 0) {
      if (!Available(port)) {
        countdown_[port] = kEnded;
        return;
      }
      OutputRing& ring = Ring(port);
      const uint8_t* record = ring.data + ring.read.load();
      switch (record[0]) {
        case engine::REC_WRAP:
          ring.read.store(0);
          break;
        case engine::REC_TEMPO:
          ApplyTempoRecord(record[1], record[2]);
          Advance(port, 3);
          break;
        case engine::REC_STEP_DELAY:
          countdown_[port] += engine::ReadU16(record + 1);
          Advance(port, 3);
          break;
        case engine::REC_MIDI_BLOCK:
          DeliverBlock(port, SongPosition(), false);
          break;
        case engine::REC_MEASURE:
          Advance(port, 3);
          break;
        default:
          countdown_[port] = kEnded;
          return;
      }
    }
  }

  void ReleaseSounding() {
    notes_.ReleaseAll(g_engine.noteOffStatus, g_engine.noteOffVelocity,
                      [this](int port, const uint8_t* off) {
                        sink_.Message(port, SongPosition(), off, 3, false);
                        last_ = SongPosition();
                      });
  }

  void RunSong() {
    // After the pre-roll both countdowns stand at 1: the song's first step delay follows on
    // the first tick.
    countdown_[0] = countdown_[1] = 1;
    while (countdown_[0] != kEnded || countdown_[1] != kEnded) {
      // Ticks in which nothing falls due are skipped in one go while the tempo holds still.
      int64_t idle = std::min(countdown_[0], countdown_[1]) - 1;
      if (target_ == 0 && idle > 0 && timeUs_ + (idle + 1) * usPerTick_ < options_.maxUs) {
        tick_ += idle;
        timeUs_ += idle * usPerTick_;
        for (int64_t& c : countdown_) {
          if (c != kEnded) {
            c -= idle;
          }
        }
      }
      ++tick_;
      timeUs_ += usPerTick_;
      if (timeUs_ >= options_.maxUs) {
        cut_ = true;
        break;
      }
      uint32_t before = usPerTick_;
      GradualStep();
      for (int p = 0; p < 2; ++p) {
        if (countdown_[p] != kEnded) {
          --countdown_[p];
          ConsumeDue(p);
        }
      }
      if (usPerTick_ != before) {
        sink_.TickLength(SongPosition(), usPerTick_);
      }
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
  bool preRoll_ = false;
  OfflinePosition last_{};
  bool cut_ = false;

  uint32_t usPerTick_ = 0;
  int ratio_ = 64;
  int target_ = 0;
  int step_ = 0;
  int64_t preRollUs_ = 0;
  uint32_t preRollTicks_ = 0;
  int64_t tickBase_ = 0;
  int64_t tick_ = 0;
  int64_t timeUs_ = 0;
  int64_t countdown_[2] = {};
};

}  // namespace

OfflineResult RenderOffline(const char* path, const OfflineOptions& options, OfflineSink& sink) {
  // The splitter's exclusive buffer makes the renderer large: keep it off the stack.
  auto renderer = std::make_unique<Renderer>(options, sink);
  return renderer->Run(path);
}

}  // namespace taktor::cli
