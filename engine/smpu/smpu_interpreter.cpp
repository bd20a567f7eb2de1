// SmpuFillStep, SmpuAdvanceTime and SmpuDelay: the interpreter of the S-MPU path. The same
// track state and event semantics as the MME path, written as sequencer words. An instant
// that finds the ring full stops at the waiting track and resumes there on the next call,
// without advancing time again.
#include <algorithm>

#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/loop_fade.h"
#include "engine/sequencer/mix_control.h"
#include "engine/smpu/smpu_path.h"
#include "engine/smpu/smpu_track_turn.h"
#include "engine/song_clock.h"

namespace taktor::engine {
namespace {

// Beyond any step and gate (16 bits in RCP3.0 files), as kNoMoreEvents.
constexpr int32_t kNoNoteOff = 0x7FFFFFFF;
// One advance covers at most this many steps, so that its words always fit an empty ring.
constexpr int kMaxStepsPerAdvance = 1024;
// Room an instant must find before it starts (the Part's n + 64 words for a short wait).
constexpr int kShortWait = 256;
constexpr int kInstantReserve = 64;

// The tempo words' numerator of each clock code.
constexpr uint32_t kClockBase[] = {60000, 30000, 15000, 12000, 3000, 1500};

uint32_t TempoNumerator() {
  const uint16_t code = std::min<uint16_t>(g_engine.smpuClockCode, 5);
  return kClockBase[code] * g_engine.smpuBaseValue * 64u;
}

uint16_t ClampTempoWord(uint32_t t) {
  return static_cast<uint16_t>(std::clamp<uint32_t>(t, 1, 0xFFFF));
}

void CountDownTracks(int steps) {
  g_engine.loopLimit.step += static_cast<uint32_t>(steps);
  for (TrackState& track : SongTracks()) {
    if (track.active) {
      track.stepCountdown -= steps;
    }
  }
}

// Steps until the next track event is due, or kNoMoreEvents when no track takes part any more
// (the live mask is then cleared).
int32_t NextEventDistance() {
  if (g_engine.liveTrackMask.load(std::memory_order_relaxed) == 0) {
    return kNoMoreEvents;
  }
  int32_t smallest = -1;
  for (const TrackState& track : SongTracks()) {
    if (track.active && (smallest < 0 || track.stepCountdown < smallest)) {
      smallest = track.stepCountdown;
    }
  }
  if (smallest < 0) {
    g_engine.liveTrackMask.store(0, std::memory_order_relaxed);
    return kNoMoreEvents;
  }
  return smallest;
}

template <typename Visit>
void ForEachQueuedNoteOff(Visit visit) {
  for (TrackState& track : SongTracks()) {
    for (PendingNoteOff& entry : track.noteOffTable) {
      if (entry.inUse) {
        visit(track, entry);
      }
    }
  }
}

bool Gliding() {
  return g_engine.tempoTarget.load(std::memory_order_relaxed) != 0 &&
         g_engine.tempoStep.load(std::memory_order_relaxed) != 0;
}

// The clocks of the next `steps` song steps.
uint32_t StepClocks(uint64_t steps) {
  const uint64_t num = g_smpu.clocksNum;
  const uint64_t den = std::max<uint32_t>(g_smpu.clocksDen, 1);
  const uint64_t from = g_smpu.stepsWritten;
  return static_cast<uint32_t>((from + steps) * num / den - from * num / den);
}

// Words one wait of `clocks` takes at most: two tempo words and the waits of either share.
int WaitWordsFor(uint32_t clocks) {
  return static_cast<int>((clocks + 254) / 255) + 1 + 4;
}

// Words a wait of `steps` takes, a running gradual tempo change included.
int WaitWords(int steps) {
  if (Gliding()) {
    const uint32_t perStep = (g_smpu.clocksNum + g_smpu.clocksDen - 1) / g_smpu.clocksDen;
    return steps * WaitWordsFor(perStep);
  }
  return WaitWordsFor(StepClocks(static_cast<uint64_t>(steps)));
}

// The most steps one advance writes, so that its words always fit a ring half full.
int MaxStepsPerAdvance() {
  constexpr int kWords = 4000;
  const uint32_t perStep = (g_smpu.clocksNum + g_smpu.clocksDen - 1) / g_smpu.clocksDen;
  const int words = Gliding() ? WaitWordsFor(perStep) : std::max<int>(1, int(perStep / 255));
  return std::clamp(kWords / words, 1, kMaxStepsPerAdvance);
}

// The exact tempo word times clocks of `steps` ticks at the divisor in force, in 2^-20 units:
// a tick lasts 3,840,000,000 / divisor us, a clock t * 125 / (6 * bb) us.
int64_t ExactTempoClocks(uint64_t steps) {
  const FineTime numerator =
      FineTime{2880000u * 64u} * std::max<uint16_t>(g_engine.smpuBaseValue, 1) << 20;
  return static_cast<int64_t>(numerator * steps / std::max<uint64_t>(g_smpu.divisor, 1));
}

void PutWaits(uint32_t clocks) {
  while (clocks > 0) {
    const uint32_t wait = std::min<uint32_t>(clocks, 255);
    SmpuPutWord(static_cast<uint16_t>(SMPU_WORD_WAIT | wait));
    clocks -= wait;
  }
}

// The wait of `steps` steps at one tempo: its clocks split between tempo words t and t + 1 so
// that their time is the steps' exact time, with what is left carried to the next wait.
void TimedWait(uint64_t steps) {
  const uint32_t clocks = StepClocks(steps);
  g_smpu.stepsWritten += steps;
  const int64_t due = g_smpu.owed + ExactTempoClocks(steps);
  if (clocks == 0) {
    g_smpu.owed = due;
    return;
  }
  const int64_t unit = int64_t{clocks} << 20;
  int64_t low = std::max<int64_t>(due / unit, 1);
  uint32_t high =
      static_cast<uint32_t>(std::clamp<int64_t>((due - low * unit + (1 << 19)) >> 20, 0, clocks));
  if (low >= 0xFFFF) {
    low = 0xFFFF;  // slower than the word holds: as slow as it goes
    high = 0;
  }
  g_smpu.owed = due - ((low * clocks + high) << 20);
  if (g_smpu.owed > unit || g_smpu.owed < -unit) {
    g_smpu.owed = 0;  // beyond what the words can catch up with
  }
  const auto lowWord = static_cast<uint16_t>(low);
  const auto highWord = static_cast<uint16_t>(low + 1);
  // The share whose word is in force goes first.
  if (g_smpu.lastTempo == highWord || high == clocks) {
    SmpuPutTempo(highWord);
    PutWaits(high);
    if (high < clocks) {
      SmpuPutTempo(lowWord);
      PutWaits(clocks - high);
    }
  } else {
    SmpuPutTempo(lowWord);
    PutWaits(clocks - high);
    if (high > 0) {
      SmpuPutTempo(highWord);
      PutWaits(high);
    }
  }
}

void SetDivisor(int ratio) {
  g_smpu.divisor = TickDivisor(ratio, g_engine.preparedTempo, g_engine.timebase);
}

// One step of a gradual tempo change: within one step of the target the target is taken and
// the change ends.
void MoveTempoRatio() {
  int ratio = g_engine.tempoRatio.load(std::memory_order_relaxed);
  const int target = g_engine.tempoTarget.load(std::memory_order_relaxed);
  const int step = g_engine.tempoStep.load(std::memory_order_relaxed);
  const int gap = target - ratio;
  if (gap <= step && gap >= -step) {
    ratio = target;
    g_engine.tempoTarget.store(0, std::memory_order_relaxed);
    g_engine.tempoStep.store(0, std::memory_order_relaxed);
  } else {
    ratio += gap > 0 ? step : -step;
  }
  g_engine.tempoRatio.store(static_cast<int16_t>(ratio), std::memory_order_relaxed);
  SetDivisor(ratio);
}

// The endless-loop limit's fade: every channel's volume of both outputs at the new gain, when
// it has dropped and the ring has room (else at a later instant).
void ApplySmpuLoopFade() {
  constexpr uint16_t kFadeWords = 2 * 2 * 16;
  const int level = LoopFadeLevelDue();
  if (level < 0 || SmpuFreeWords() < kFadeWords + kInstantReserve) {
    return;
  }
  LoopFadeApplied(static_cast<uint8_t>(level));
  for (int port = 0; port < (g_smpu.portBUsed ? 2 : 1); ++port) {  // port B's output if used
    for (int channel = 0; channel < 16; ++channel) {
      SmpuPutWord(static_cast<uint16_t>(0xB000 | port << 4 | channel));
      SmpuPutWord(static_cast<uint16_t>(
          0x0700 | LoopFadeScaled(port, channel, static_cast<uint8_t>(level))));
    }
  }
}

int16_t FillInstant() {
  if (g_engine.workTrackMask.load(std::memory_order_relaxed) == 0) {
    return 0;
  }
  if (g_smpu.resumeTrack < 0) {
    g_smpu.measurePending = 0;
    g_smpu.maxMeasure = 0;
    SilenceMutedNotes();
    int n = LoopFadeDistance(NextEventDistance());
    if (n < kShortWait && SmpuFreeWords() < n + kInstantReserve) {
      return 0;
    }
    if (g_smpu.heldNoteOffs && n == 0 && SmpuAdvanceTime(0) < 0) {
      return 0;  // the note-offs held at a play's starting point go first
    }
    g_smpu.heldNoteOffs = false;
    int total = 0;
    while (n > 0) {
      const int32_t advanced = SmpuAdvanceTime(n);
      if (advanced < 0) {
        CountDownTracks(total);
        return 0;
      }
      if (advanced == kNoMoreEvents) {
        g_engine.workTrackMask.store(0, std::memory_order_relaxed);
        return 0;
      }
      total += advanced;
      if (n != kNoMoreEvents) {
        n -= advanced;
      }
    }
    CountDownTracks(total);
    g_smpu.resumeTrack = 0;
  }
  for (int t = g_smpu.resumeTrack; t < g_engine.trackCount; ++t) {
    TrackState& track = g_engine.tracks[t];
    g_smpu.maxMeasure = std::max(g_smpu.maxMeasure, track.measureCounter);
    if (g_engine.liveTrackMask.load(std::memory_order_relaxed) != 0 && track.active &&
        track.stepCountdown == 0) {
      if (!smpu_detail::RunSmpuTrackTurn(track)) {
        g_smpu.resumeTrack = static_cast<int16_t>(t);
        return 0;
      }
    }
  }
  g_smpu.resumeTrack = -1;
  ApplySmpuLoopFade();
  if (g_smpu.measurePending != 0 && SmpuFreeWords() >= 4) {
    SmpuPutWord(SMPU_WORD_MEASURE);
    SmpuPutWord(g_smpu.maxMeasure & 0x7FFF);
    g_smpu.measurePending = 0;
  }
  return 1;
}

}  // namespace

uint16_t SmpuTempoParameter(uint32_t ratio) {
  const uint32_t tempo = std::max<uint32_t>(g_engine.preparedTempo, 1);
  return ClampTempoWord(TempoNumerator() / tempo / std::max<uint32_t>(ratio, 1));
}

uint16_t SmpuImmediateTempoParameter(uint8_t ratio) {
  const uint32_t product = static_cast<uint16_t>(ratio * g_engine.preparedTempo);
  return ClampTempoWord(TempoNumerator() / std::max<uint32_t>(product, 8));
}

int16_t SmpuFillStep() {
  if (g_smpu.fillBusy.exchange(true, std::memory_order_acquire)) {
    return 0;
  }
  // The control files' messages go before the song's first instant.
  const int16_t result = SmpuControlPending() ? SmpuControlStep() : FillInstant();
  g_smpu.fillBusy.store(false, std::memory_order_release);
  return result;
}

bool SmpuHasWork() {
  return g_engine.workTrackMask.load() != 0 || SmpuControlPending();
}

int32_t SmpuAdvanceTime(int32_t n) {
  const uint64_t now = g_engine.noteClock;
  int32_t g = kNoNoteOff;
  int k = 0;
  ForEachQueuedNoteOff([&](TrackState&, PendingNoteOff& entry) {
    const auto left = static_cast<int32_t>(entry.due - now);
    if (left < g) {
      g = left;
      k = 1;
    } else if (left == g) {
      ++k;
    }
  });
  if (g == kNoNoteOff && n == kNoMoreEvents) {
    return kNoMoreEvents;
  }
  if (g > n) {
    const int steps = std::min<int>(n, MaxStepsPerAdvance());
    if (SmpuFreeWords() < WaitWords(steps)) {
      return -1;
    }
    SmpuDelay(static_cast<uint32_t>(steps));
    g_engine.noteClock += static_cast<uint64_t>(steps);
    return steps;
  }
  if (SmpuFreeWords() < WaitWords(g) + 2 * k) {
    return -1;
  }
  SmpuDelay(static_cast<uint32_t>(g));
  g_engine.noteClock += static_cast<uint64_t>(g);
  ForEachQueuedNoteOff([&](TrackState& track, PendingNoteOff& entry) {
    if (entry.due <= g_engine.noteClock) {
      SmpuPutWord(static_cast<uint16_t>(0x8000 | entry.portChannel));
      SmpuPutWord(static_cast<uint16_t>(entry.key << 8 | 0x40));
      interpreter_detail::FreeNoteOff(track, entry);
    }
  });
  return g;
}

void SmpuDelay(uint32_t steps) {
  while (steps > 0 && Gliding()) {
    TimedWait(1);
    --steps;
    MoveTempoRatio();
  }
  if (steps > 0) {
    TimedWait(steps);
  }
}

uint32_t SmpuClocksPerQuarter(uint16_t code) {
  return 2880000u / kClockBase[std::min<uint16_t>(code, 5)];
}

void SmpuStartTiming(uint32_t clocksPerQuarter, uint16_t tempo) {
  g_smpu.clocksNum = clocksPerQuarter;
  g_smpu.clocksDen = std::max<uint16_t>(g_engine.timebase, 1);
  g_smpu.stepsWritten = 0;
  g_smpu.owed = 0;
  g_smpu.lastTempo = tempo;
  g_smpu.divisor = InitialTickDivisor(g_engine.preparedTempo, g_engine.timebase);
}

void SmpuGoOnFrom(const StartPoint& point) {
  const SongClock& clock = point.clock;
  g_engine.tempoRatio.store(static_cast<int16_t>(clock.Ratio()), std::memory_order_relaxed);
  g_engine.tempoTarget.store(static_cast<int16_t>(clock.Target()), std::memory_order_relaxed);
  g_engine.tempoStep.store(static_cast<int16_t>(clock.Step()), std::memory_order_relaxed);
  g_smpu.divisor = clock.Divisor();
  g_smpu.heldNoteOffs = true;
}

void SmpuPutTempo(uint16_t t) {
  if (t == g_smpu.lastTempo) {
    return;
  }
  SmpuPutWord(static_cast<uint16_t>(SMPU_WORD_TEMPO | (g_engine.smpuBaseValue & 0xFF)));
  SmpuPutWord(t);
  g_smpu.lastTempo = t;
}

void SmpuTempoNow(uint8_t ratio) {
  SetDivisor(ratio);
  SmpuPutTempo(SmpuImmediateTempoParameter(ratio));
}

}  // namespace taktor::engine
