// The engine's event window for the S-MPU driver and the handler of its message 0x7FFF. The
// window is a notification target of the engine's own; the driver posts to it from its thread,
// and the post only counts the message and wakes the engine's event thread, which runs the
// handler through GETSMPUEVENTWNDPROC.
#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/smpu/smpu_driver.h"
#include "engine/smpu/smpu_path.h"
#include "platform/log.h"
#include "platform/notify.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

constexpr uint16_t kHandlerEventMask = 0x3AFD;
// Together with the count below this gives the handles 0xFE00 to 0xFEFF, tried in that order.
constexpr uint16_t kFirstWindowHandle = 0xFE00;
constexpr int kWindowHandles = 256;
// Bounds for the loops the driver's answers drive.
constexpr int kMaxRepeats = 64;

// `pending` is both the count of posts and the value the thread sleeps on. The thread takes the
// whole count at once, so three posts that arrive close together may lead to a single handler run.
struct EventThread {
  // A process that ends with the engine open still ends the thread in order.
  ~EventThread() {
    if (thread.joinable()) {
      stop.store(true);
      // The thread sleeps while `pending` is 0, so setting `stop` alone would not wake it and the
      // join would hang.
      pending.fetch_add(1);
      pending.notify_one();
      thread.join();
    }
  }
  std::atomic<uint32_t> pending{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};  // a message is being handled
  std::thread thread;
};
EventThread g_events;

void OnNotify(void* /*user*/, uint32_t message, uint32_t /*wParam*/, uint32_t /*lParam*/) {
  if (message == kSmpuEventMessage) {
    g_events.pending.fetch_add(1, std::memory_order_release);
    g_events.pending.notify_one();
  }
}

void RunEvents(uint16_t window) {
  while (!g_events.stop.load(std::memory_order_acquire)) {
    // Set before the count is taken: otherwise SmpuEventsIdle could find `pending` at 0 and
    // `running` still false while a message is about to be handled.
    g_events.running.store(true, std::memory_order_release);
    if (g_events.pending.exchange(0, std::memory_order_acq_rel) == 0) {
      g_events.running.store(false, std::memory_order_release);
      // Returns at once if a post came in after the exchange, so no wake-up is lost.
      g_events.pending.wait(0, std::memory_order_acquire);
      continue;
    }
    GETSMPUEVENTWNDPROC(window, kSmpuEventMessage, 0, 0);
    g_events.running.store(false, std::memory_order_release);
  }
}

void PostCommand(uint32_t code, uint32_t lParam) {
  const uint16_t window = g_engine.notifyWindow.load();
  if (window != 0) {
    platform::PostNotify(window, platform::WM_COMMAND, code, lParam);
  }
}

// The ticks played since the last report: its time at the tempo it reports (in tenths of a
// beat a minute), the part of a tick left over kept for the next.
void CountTicks(uint32_t elapsedMs, uint16_t tempo10) {
  EngineState& e = g_engine;
  const uint64_t now = uint64_t{elapsedMs} * 1000;
  if (now < g_smpu.reportedUs) {
    g_smpu.reportedUs = now;  // the frames' rounding stepped back
    return;
  }
  constexpr uint64_t kMinuteInTenths = 600000000;  // µs x tenths of a beat
  const uint64_t total = (now - g_smpu.reportedUs) * tempo10 * std::max<uint16_t>(e.timebase, 1) +
                         g_smpu.tickRemainder;
  g_smpu.reportedUs = now;
  g_smpu.tickRemainder = total % kMinuteInTenths;
  e.playedTicks.fetch_add(static_cast<uint32_t>(total / kMinuteInTenths));
}

void ReportReceived(const SmpuReportInfo& report) {
  EngineState& e = g_engine;
  const uint32_t elapsedMs = report.hours * 3600000u + report.minutes * 60000u +
                             report.seconds * 1000u + report.frames * 33u;
  // A play that starts inside the song counts its time from the song's start.
  const uint32_t before = e.startPoint.set ? e.startPoint.elapsedMs : 0;
  e.elapsedMs.store(before + elapsedMs, std::memory_order_release);
  if (e.playState.load() != PLAY_STOPPED) {
    CountTicks(elapsedMs, report.tempo10);
  }
  const auto tempo = static_cast<uint16_t>((report.tempo10 + 5) / 10);
  if (e.playState.load() == PLAY_STOPPED || tempo == 0 || e.timebase == 0 ||
      tempo == g_smpu.lastReportedTempo.load()) {
    return;
  }
  g_smpu.lastReportedTempo.store(tempo);
  const uint32_t usPerTick = 60000000u / e.timebase / tempo;
  e.usPerTick.store(usPerTick, std::memory_order_release);
  PostCommand(ENGINE_TEMPO_CHANGED, usPerTick);
}

// The words the driver played, in pairs: E300 makes the next word the current measure.
void ScanMonitor() {
  SmpuMonitorRing& ring = g_smpu.monitorRing;
  const uint16_t size = ring.size;
  if (size == 0) {
    return;
  }
  uint16_t read = std::atomic_ref<uint16_t>(ring.read).load(std::memory_order_relaxed);
  const uint16_t write = std::atomic_ref<uint16_t>(ring.write).load(std::memory_order_acquire);
  while (read != write) {
    const auto next = static_cast<uint16_t>((read + 1) % size);
    if (next == write) {
      break;  // the pair is not complete yet
    }
    // Pairs with another first word are skipped whole. If several measures are waiting, the last
    // one stands.
    if (ring.words[read] == SMPU_WORD_MEASURE) {
      g_engine.currentMeasure.store(ring.words[next], std::memory_order_release);
    }
    read = static_cast<uint16_t>((next + 1) % size);
  }
  // Published after the words have been read, so their slots are not given back early. An
  // incomplete pair stays for the next scan.
  std::atomic_ref<uint16_t>(ring.read).store(read, std::memory_order_release);
}

}  // namespace

void SmpuHandleEvent() {
  const int16_t h = g_engine.smpu.handle.load(std::memory_order_acquire);
  // The handle is tested first, so this early return never leaves `handlerBusy` set. A call that
  // finds the handler busy leaves without asking the driver for events.
  if (h < 0 || g_smpu.handlerBusy.exchange(true)) {
    return;
  }
  uint8_t info[SMPU_INFO_SIZE];
  const uint16_t fresh = Smpu(SMPUGetEvent)(h, kHandlerEventMask);
  // `fetch_or` returns the bits from before, so `flags` holds those still waiting as well as the
  // fresh ones.
  uint16_t flags = g_smpu.eventFlags.fetch_or(fresh) | fresh;
  auto take = [&](uint16_t bit) {
    if ((flags & bit) == 0) {
      return false;
    }
    flags &= static_cast<uint16_t>(~bit);
    // Cleared before the event's work starts, so a bit raised again meanwhile is kept.
    g_smpu.eventFlags.fetch_and(static_cast<uint16_t>(~bit));
    return true;
  };
  if (take(SMPU_EV_TASK)) {
    Smpu(SMPUGetTaskInfo)(h, info);
    Smpu(SMPUChkActiveSeqPlay)(h);
  }
  if (take(SMPU_EV_ENVIRONMENT)) {
    Smpu(SMPUGetEnvInfo)(h, info);
  }
  if (take(SMPU_EV_SEQ_STATUS)) {
    const int16_t status = Smpu(SMPUGetSeqStatus)(h);
    int16_t running = PLAY_RUNNING;
    // The song is over whether or not a window hears of it.
    if ((status == SMPU_SEQ_IDLE || status == SMPU_SEQ_ENDED) &&
        g_engine.playState.compare_exchange_strong(running, PLAY_STOPPED)) {
      PostCommand(ENGINE_SONG_END, 0);
    }
  }
  if (take(SMPU_EV_TIME)) {
    // Reads on while the driver answers 1, at most 64 times, so a driver that never stops
    // answering cannot hold the thread.
    for (int i = 0; i < kMaxRepeats && Smpu(SMPUGetTimeInfo)(h, info) == 1; ++i) {
    }
  }
  if (take(SMPU_EV_SPP)) {
    Smpu(SMPUGetSPPSSL)(h, info);
  }
  if (take(SMPU_EV_REPORT)) {
    Smpu(SMPURefEvent)(h, 0xF0);
    SmpuReportInfo report{};
    if (Smpu(SMPUGetReportInfo)(h, &report) >= 0) {
      ReportReceived(report);
    }
  }
  if (take(SMPU_EV_GATE)) {
    Smpu(SMPUGetGateEv)(h, info);
  }
  if (take(SMPU_EV_ERROR)) {
    for (int i = 0; i < kMaxRepeats && Smpu(SMPUGetErrorInfo)(h) != 0; ++i) {
      Smpu(SMPURefEvent)(h, 0xF0);
    }
  }
  if (take(SMPU_EV_DATA_REQUEST)) {
    RSSCALLBACKMAN();
  }
  if (take(SMPU_EV_MONITOR)) {
    ScanMonitor();
  }
  g_smpu.handlerBusy.store(false);
}

bool SmpuEventsIdle() {
  // `handlerBusy` also covers a handler run started outside the event thread; `running` covers the
  // gap between taking the count and entering the handler.
  return g_events.pending.load(std::memory_order_acquire) == 0 && !g_smpu.handlerBusy.load() &&
         !g_events.running.load(std::memory_order_acquire);
}

bool CreateSmpuEventWindow() {
  if (g_smpu.eventWindow != 0) {
    return true;
  }
  for (int i = 0; i < kWindowHandles; ++i) {
    const auto window = static_cast<uint16_t>(kFirstWindowHandle + i);
    if (platform::RegisterNotifyTarget(window, &OnNotify, nullptr)) {
      // An earlier DestroySmpuEventWindow leaves `stop` set, which would end a new thread at once.
      g_events.stop.store(false);
      g_events.pending.store(0);
      try {
        g_events.thread = std::thread(RunEvents, window);
      } catch (...) {
        // `eventWindow` is still 0 here, so the handle is given back now; DestroySmpuEventWindow
        // would return without doing it.
        platform::UnregisterNotifyTarget(window);
        platform::Log(platform::LogLevel::kWarning, "S-MPU: no thread for the driver's events");
        return false;
      }
      g_smpu.eventWindow = window;
      return true;
    }
  }
  platform::Log(platform::LogLevel::kWarning, "S-MPU: no handle free for the event window");
  return false;
}

// CloseSmpuDriver frees the library after this call, so the join must come first: the event thread
// may be inside a driver entry. Must not be called on the event thread, which cannot join itself.
void DestroySmpuEventWindow() {
  if (g_smpu.eventWindow == 0) {
    return;
  }
  platform::UnregisterNotifyTarget(g_smpu.eventWindow);
  g_events.stop.store(true, std::memory_order_release);
  g_events.pending.fetch_add(1, std::memory_order_release);
  g_events.pending.notify_one();
  if (g_events.thread.joinable()) {
    g_events.thread.join();
  }
  g_smpu.eventWindow = 0;
}

}  // namespace taktor::engine

extern "C" TAKTOR_API int32_t GETSMPUEVENTWNDPROC(uint16_t /*window*/, uint32_t message,
                                                  uint32_t /*wParam*/, uint32_t /*lParam*/) {
  if (message != taktor::engine::kSmpuEventMessage) {
    return 0;
  }
  taktor::engine::SmpuHandleEvent();
  // Means the message was recognised, even if the handler returned early.
  return 1;
}
