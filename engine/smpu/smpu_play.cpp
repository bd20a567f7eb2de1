// Start, pause, stop and close on the S-MPU path, and the two callbacks that keep the driver
// fed: TAKTORSMPUTIMERSERV on the timer thread and RSSCALLBACKMAN on the driver's thread (and
// the event thread). The driver keeps time; the engine only keeps the word ring filled and
// learns the song's progress from the driver's events.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/sequencer/play_messages.h"
#include "engine/sequencer/play_start.h"
#include "engine/sequencer/play_timer.h"
#include "engine/sequencer/reset.h"
#include "engine/smpu/smpu_driver.h"
#include "engine/smpu/smpu_path.h"
#include "engine/song/control_file.h"
#include "engine/song/song_prepare.h"
#include "engine/song/track_ports.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/midi_out.h"
#include "platform/timer.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

// True when the song sends on port B: a track that plays there, or a control file for it.
bool SongNamesPortB() {
  for (int t = 0; t < g_engine.trackCount; ++t) {
    const TrackState& track = g_engine.tracks[t];
    if ((TrackPorts(track.trackData, track.dataSize) & 2) != 0) {
      return true;
    }
  }
  return g_engine.songBlock != nullptr && NamesControlFileForPortB(*g_engine.songBlock);
}

constexpr uint16_t kOpenEventMask = 0x3AF5;
// Ring words the callbacks keep ahead of the driver.
constexpr uint16_t kRefillTarget = kSmpuRingWords / 2;
constexpr int kMaxInstantsPerRefill = 4096;

int16_t Handle() {
  return g_engine.smpu.handle.load(std::memory_order_acquire);
}

bool OwnsSequencer(int16_t h) {
  return Smpu(SMPUChkActiveSeqPlay)(h) == 1;
}

// The S-MPU path also ends its refill when the period goes.
void ReleaseSmpuTimerPeriod() {
  ReleaseTimerPeriod();
  g_smpu.refilling.store(false, std::memory_order_release);
}

// The end of the sequence data, once.
// The ring's writer side is SmpuFillStep's; the end words are written under the same flag.
bool MarkEnd() {
  if (g_smpu.fillBusy.exchange(true, std::memory_order_acquire)) {
    return false;
  }
  bool marked = false;
  if (!SmpuHasWork() && g_engine.smpuEndFlag.load() == 0 && SmpuFreeWords() >= 3) {
    SmpuPutWord(SMPU_WORD_END1);
    SmpuPutWord(SMPU_WORD_END2);
    g_engine.smpuEndFlag.store(1, std::memory_order_release);
    marked = true;
  }
  g_smpu.fillBusy.store(false, std::memory_order_release);
  return marked;
}

// Runs the interpreter until the ring holds `target` words, it has nothing left, or it waits.
void Refill(uint16_t target) {
  for (int i = 0; i < kMaxInstantsPerRefill && SmpuUsedWords() < target; ++i) {
    if (SmpuFillStep() == 0) {
      return;
    }
  }
}

void Configure(int16_t h) {
  Smpu(SMPUSetClkReso)(h, g_engine.smpuClockCode);
  const uint8_t sync[4] = {0x00, 0x07, 0x03, 0x00};
  Smpu(SMPUSetSyncMode)(h, sync);
  if (Smpu(SMPUGetSeqStatus)(h) == SMPU_SEQ_IDLE) {
    Smpu(SMPUSetTempoModeSw)(h, 0);
  }
  Smpu(SMPUTCStop)(h);
  const uint8_t timeCode[SMPU_TC_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x00};
  Smpu(SMPUSetTC)(h, timeCode);
  const uint8_t interval[SMPU_REPORT_INTERVAL_SIZE] = {0x03, 0x09, 0x01, 0x00};
  Smpu(SMPUSetReportInterval)(h, interval);
  Smpu(SMPUSeqSuspend)(h);
  Smpu(SMPUSeqStandby)(h);
}

}  // namespace

bool SmpuOpen(uint16_t unit) {
  EngineState& e = g_engine;
  g_smpu.monitorRing = SmpuMonitorRing{0, 0, kSmpuMonitorWords, 0, g_smpu.monitorWords};
  SmpuOpenRecord record{};
  record.eventWindow = g_smpu.eventWindow;
  record.eventMessage = kSmpuEventMessage;
  record.unit = unit;
  record.monitor = &g_smpu.monitorRing;
  record.pull = &RSSCALLBACKMAN;
  const int16_t h = Smpu(SMPUOpen)(&record);
  if (h < 0) {
    return false;
  }
  uint8_t info[SMPU_INFO_SIZE] = {};
  Smpu(SMPUGetMpuVer)(h, info);
  Smpu(SMPUGetEnvInfo)(h, info);
  std::memcpy(g_smpu.savedEnvironment, info, SMPU_ENV_SIZE);
  Smpu(SMPUGetSeqStatus)(h);
  SmpuReportInfo report{};
  Smpu(SMPUGetReportInfo)(h, &report);
  Smpu(SMPUGetTaskInfo)(h, info);
  if (!OwnsSequencer(h)) {
    g_smpu.eventFlags.store(0);
    Smpu(SMPUGetEvent)(h, kOpenEventMask);
    Smpu(SMPUSetActiveSeqPlay)(h);
    // The driver hands the sequencer over at once; no event needs to be waited for.
  }
  const uint8_t sync[8] = {0x03, 0x07, 0x03, 0x00, 0x00, 0x07, 0x03, 0x00};
  Smpu(SMPUSetSyncMode)(h, sync);
  uint16_t options = 0;
  if (e.sendAllNoteOff != 0) {
    options |= SMPU_OPT_ALL_NOTES_OFF;
  }
  if (e.sendActiveSensing != 0) {
    options |= SMPU_OPT_ACTIVE_SENSING;
  }
  if (e.useNoteOffMsg8nxx40 == 0) {
    options |= SMPU_OPT_NOTE_OFF_9N;
  }
  if (e.retriggerMode != 0) {
    options |= SMPU_OPT_RETRIGGER;
  }
  Smpu(SMPUSetMidiOptionSw)(h, options);
  Smpu(SMPUSetMonSw)(h, 1);
  Smpu(SMPUSetChLineMonSw)(h, 0, 1);
  for (int16_t line = 1; line <= 32; ++line) {
    Smpu(SMPUSetChLineMonSw)(h, line, 0);
  }
  Smpu(SMPUSetMonFilter)(h, 0xFF);
  Smpu(SMPUSetMonFilterAllCc)(h, 1);
  e.smpu.handle.store(h, std::memory_order_release);
  return true;
}

int16_t StartSmpuPlayback(uint32_t startTick) {
  EngineState& e = g_engine;
  if (e.playState.load() == PLAY_PAUSED) {
    e.playState.store(PLAY_RUNNING);
    const int16_t h = Handle();
    if (h >= 0) {
      Smpu(SMPUTCStart)(h);
      Smpu(SMPUSeqQStart)(h, 0);
    }
    return 0;
  }
  PrepareSong();
  const std::unique_ptr<ChannelChase> chase = GoSilentlyTo(startTick);
  SetPlayMessages(e.controlFiles ? &LoadedControlMessages() : nullptr, chase.get());
  e.playedTicks.store(e.startPoint.step);
  g_smpu.resumeTrack = -1;
  g_smpu.heldNoteOffs = false;
  g_smpu.measurePending = 0;
  g_smpu.underruns.store(0);
  g_smpu.portBUsed = SongNamesPortB();
  g_smpu.reportedUs = 0;
  g_smpu.tickRemainder = 0;
  SmpuPutWord(SMPU_WORD_RESET_BEGIN);
  SmpuResetToRing(RESET_START, 0);
  SmpuResetToRing(RESET_CC_VOLUME, 127);
  SmpuPutWord(SMPU_WORD_RESET_END);
  SmpuPutWord(static_cast<uint16_t>(SMPU_WORD_TEMPO | (e.smpuBaseValue & 0xFF)));
  SmpuPutWord(e.smpuTempoParam);
  SmpuStartTiming(SmpuClocksPerQuarter(e.smpuClockCode), e.smpuTempoParam);
  if (e.startPoint.set) {
    SmpuGoOnFrom(e.startPoint);
  }
  SmpuBeginControlMessages(true);
  while (SmpuFillStep() != 0) {
  }
  if (!SmpuDriverLoaded() || !SmpuOpen(0)) {
    // Nothing may run: the interpreter is stopped and the path given up.
    e.liveTrackMask.store(0);
    e.workTrackMask.store(0);
    SmpuEndControlMessages();
    e.smpuActive = 0;
    platform::Log(platform::LogLevel::kWarning, "S-MPU: the driver could not open its unit");
    return static_cast<int16_t>(platform::MMSYSERR_ALLOCATED);
  }
  const int16_t h = Handle();
  g_smpu.eventFlags.store(0);
  Configure(h);
  g_smpu.lastReportedTempo.store(0);
  platform::TimerService& timer = platform::CurrentTimer();
  if (e.timerPeriodActive == 0 && timer.BeginPeriod(e.smpuTimerInterval)) {
    e.timerPeriodActive = e.smpuTimerInterval;
  }
  g_smpu.refilling.store(e.timerPeriodActive != 0, std::memory_order_release);
  const uint16_t id = timer.SetEvent(e.smpuParseTimePeriod, &TAKTORSMPUTIMERSERV, nullptr);
  e.timerId.store(id);
  if (id == 0) {
    ReleaseSmpuTimerPeriod();
  }
  e.playState.store(PLAY_RUNNING);
  Smpu(SMPUTCStart)(h);
  Smpu(SMPUSeqQStart)(h, 0);
  return 0;
}

void SmpuPause() {
  const int16_t h = Handle();
  if (h >= 0 && OwnsSequencer(h)) {
    Smpu(SMPUTCStop)(h);
    Smpu(SMPUSeqStop)(h, 0);
  }
}

void SmpuStop() {
  EngineState& e = g_engine;
  // Stopped first, so that the sequencer's halt is not taken for the song's end.
  e.liveTrackMask.store(0);
  e.workTrackMask.store(0);
  SmpuEndControlMessages();
  e.playState.store(PLAY_STOPPED);
  const int16_t h = Handle();
  if (h >= 0 && OwnsSequencer(h)) {
    Smpu(SMPUSeqStop)(h, 0);
    Smpu(SMPUSeqSuspend)(h);
  }
  KillTimer();
  ReleaseSmpuTimerPeriod();
  SmpuClose();
}

void SmpuClose() {
  const int16_t h = Handle();
  if (h < 0 || !SmpuDriverLoaded()) {
    return;
  }
  if (OwnsSequencer(h)) {
    Smpu(SMPUSetSyncMode)(h, g_smpu.savedEnvironment);
  }
  // The driver's thread and the engine's event thread are out of the callbacks once the
  // handle is closed and the busy flags are down.
  Smpu(SMPUClose)(h);
  g_engine.smpu.handle.store(-1, std::memory_order_release);
  while (g_smpu.pullBusy.load() || g_smpu.fillBusy.load() || g_smpu.handlerBusy.load() ||
         g_engine.serviceBusy.load()) {
    platform::CurrentClock().SleepMs(1);
  }
}

void SmpuTempoChanged(uint16_t newTempo) {
  const int16_t h = Handle();
  if (h < 0 || !SmpuDriverLoaded() || newTempo == 0) {
    return;
  }
  const uint32_t relative = static_cast<uint32_t>(g_engine.preparedTempo) * 16384u / newTempo;
  Smpu(SMPUSetRelativeTempo)(h, static_cast<uint16_t>(relative));
}

}  // namespace taktor::engine

using taktor::engine::g_engine;
using taktor::engine::g_smpu;

// Keeps the word ring filled between the driver's pulls; writes the end words once the song is
// written out, and then ends itself.
extern "C" TAKTOR_API void TAKTORSMPUTIMERSERV(uint16_t /*timerId*/, void* /*user*/) {
  using namespace taktor::engine;
  if (g_engine.serviceBusy.exchange(true)) {
    return;
  }
  if (SmpuHasWork()) {
    Refill(kRefillTarget);
  }
  if (!SmpuHasWork() && g_engine.smpuEndFlag.load() == 0 && MarkEnd()) {
    KillTimer();
  }
  g_engine.serviceBusy.store(false);
}

// The driver takes words: everything contiguous from the read index. A ring found dry while
// the song still has work is an underrun (counted and logged), never the song's end; the end
// is only ever the end words the interpreter writes when it has nothing left.
extern "C" TAKTOR_API int16_t RSSCALLBACKMAN(void) {
  using namespace taktor::engine;
  const int16_t h = g_engine.smpu.handle.load(std::memory_order_acquire);
  if (h < 0 || g_smpu.pullBusy.exchange(true, std::memory_order_acquire)) {
    return 1;
  }
  OutputRing& ring = *g_engine.outputRing[0];
  const uint16_t read = ring.read.load(std::memory_order_relaxed);
  const uint16_t avail = SmpuUsedWords();
  const uint16_t contiguous = std::min<uint16_t>(avail, kSmpuRingWords - read);
  int16_t result = 0;
  if (contiguous == 0) {
    if (SmpuHasWork()) {
      const uint32_t count = g_smpu.underruns.fetch_add(1) + 1;
      if (count == 1 || count % 100 == 0) {
        taktor::platform::LogFromRealtime(taktor::platform::LogLevel::kWarning,
                                          "S-MPU: the word ring ran dry while the song plays "
                                          "(underruns, 0)",
                                          count);
      }
      if (g_smpu.refilling.load(std::memory_order_acquire)) {
        Refill(kRefillTarget);
      }
      result = 1;
    } else {
      const uint16_t filler[2] = {SMPU_WORD_RESET_BEGIN, SMPU_WORD_END2};
      result = Smpu(SMPUPutSeqBlock)(h, filler, 2);
    }
    g_smpu.pullBusy.store(false, std::memory_order_release);
    return result;
  }
  const auto* words = reinterpret_cast<const uint16_t*>(ring.data) + read;
  const int16_t taken = Smpu(SMPUPutSeqBlock)(h, words, static_cast<int16_t>(contiguous));
  if (taken > 0) {
    ring.read.store(static_cast<uint16_t>((read + taken) % kSmpuRingWords),
                    std::memory_order_release);
  }
  if (!g_smpu.refilling.load(std::memory_order_acquire)) {
    result = taken;
  } else {
    if ((g_engine.liveTrackMask.load() != 0 || SmpuControlPending()) &&
        avail < kSmpuRingWords / 2) {
      Refill(kRefillTarget);
    }
    if (SmpuHasWork()) {
      result = 1;
    } else if (g_engine.smpuEndFlag.load() != 0) {
      result = 0;
    } else {
      result = MarkEnd() ? 1 : 0;
    }
  }
  g_smpu.pullBusy.store(false, std::memory_order_release);
  return result;
}
