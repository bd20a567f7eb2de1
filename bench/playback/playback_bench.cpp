// Timing accuracy and cost of real-time playback: a dense song plays on the real timer thread
// into a recording device whose send path neither allocates nor locks. Reported against the
// ideal times of the song's ticks at its tempo:
//   - delivery error: how late each instant reaches the device, measured from the best-case
//     delivery on the song's tick grid (so it includes the wait for the next timer call);
//   - timer callback cost around the timer service;
//   - CPU time of the whole process while playing, as a share of one core, and of the timer
//     thread alone;
//   - a baseline from the same process: an idle timer thread's wake-up lateness behind its
//     deadlines and its CPU over the same duration, so that the engine's share shows as a ratio
//     (error) and a difference (CPU). The delivery error includes the wait for the next timer
//     call (up to one interval), the idle lateness does not, so the ratio is large even when the
//     engine adds nothing; the CPU of a bare periodic thread is the floor of what playback costs.
// Targets: p99 error <= timer interval + 0.5 ms, callback p99 < 50 us, CPU < 1 %; each is
// reported as PASS or MISS.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_state.h"
#include "platform/clock.h"
#include "platform/linux/timer_schedule.h"
#include "platform/midi_out.h"
#include "platform/timer.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace {

using taktor::platform::MidiHeader;
using taktor::platform::MidiOutCaps;

int64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Two output devices that keep (time, first bytes) of every long message in a fixed array.
class BenchMidiOut final : public taktor::platform::MidiOutSystem {
 public:
  static constexpr size_t kCapacity = 1 << 16;
  static constexpr size_t kHeadBytes = 16;
  struct Entry {
    int64_t timeUs;
    uint16_t handle;
    uint16_t length;
    uint8_t head[kHeadBytes];
  };

  uint16_t NumDevs() override { return 2; }
  uint16_t GetDevCaps(int32_t id, MidiOutCaps* caps) override {
    if (id < 0 || id > 1 || caps == nullptr) return taktor::platform::MMSYSERR_BADDEVICEID;
    std::snprintf(caps->productName, sizeof caps->productName, "Bench %d", id);
    return 0;
  }
  uint16_t Open(uint16_t* handle, int32_t id) override {
    if (id < 0 || id > 1) return taktor::platform::MMSYSERR_BADDEVICEID;
    *handle = static_cast<uint16_t>(id + 1);
    return 0;
  }
  uint16_t Close(uint16_t) override { return 0; }
  uint16_t PrepareHeader(uint16_t, MidiHeader* header) override {
    header->flags |= taktor::platform::kHeaderPrepared;
    return 0;
  }
  uint16_t LongMsg(uint16_t handle, MidiHeader* header) override {
    const size_t i = count_.fetch_add(1, std::memory_order_relaxed);
    if (i < kCapacity) {
      Entry& e = entries_[i];
      e.timeUs = NowUs();
      e.handle = handle;
      e.length = static_cast<uint16_t>(header->length);
      std::memcpy(e.head, header->data, std::min<size_t>(header->length, kHeadBytes));
    }
    return 0;
  }
  uint16_t UnprepareHeader(uint16_t, MidiHeader* header) override {
    header->flags &= ~taktor::platform::kHeaderPrepared;
    return 0;
  }

  size_t Count() const { return std::min(count_.load(), kCapacity); }
  const Entry& At(size_t i) const { return entries_[i]; }

 private:
  std::atomic<size_t> count_{0};
  Entry entries_[kCapacity] = {};
};

// The system timer, with the cost of every callback it runs kept in a fixed array.
class MeasuringTimer final : public taktor::platform::TimerService {
 public:
  static constexpr size_t kCapacity = 1 << 16;
  uint16_t MinPeriodMs() override { return real().MinPeriodMs(); }
  bool BeginPeriod(uint16_t ms) override { return real().BeginPeriod(ms); }
  void EndPeriod(uint16_t ms) override { real().EndPeriod(ms); }
  uint16_t SetEvent(uint16_t intervalMs, taktor::platform::TimerCallback callback,
                    void* user) override {
    callback_ = callback;
    user_ = user;
    return real().SetEvent(intervalMs, &MeasuringTimer::Trampoline, this);
  }
  void KillEvent(uint16_t timerId) override { real().KillEvent(timerId); }

  // The kernel's id of the thread that runs the callbacks, 0 before the first call.
  int ThreadId() const { return tid_.load(); }

  std::vector<int64_t> CostsNs() const {
    const size_t n = std::min(count_.load(), kCapacity);
    return std::vector<int64_t>(costsNs_, costsNs_ + n);
  }

 private:
  static taktor::platform::TimerService& real() { return taktor::platform::SystemTimer(); }
  static void Trampoline(uint16_t id, void* self) {
    auto* timer = static_cast<MeasuringTimer*>(self);
    if (timer->tid_.load(std::memory_order_relaxed) == 0) {
      timer->tid_.store(static_cast<int>(syscall(SYS_gettid)));
    }
    timespec a{}, b{};
    clock_gettime(CLOCK_MONOTONIC, &a);
    timer->callback_(id, timer->user_);
    clock_gettime(CLOCK_MONOTONIC, &b);
    const size_t i = timer->count_.fetch_add(1, std::memory_order_relaxed);
    if (i < kCapacity) {
      timer->costsNs_[i] = (b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec);
    }
  }
  taktor::platform::TimerCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::atomic<size_t> count_{0};
  std::atomic<int> tid_{0};
  int64_t costsNs_[kCapacity] = {};
};

// CPU time a thread of this process has run, from the scheduler's own account; -1 when unknown.
double ThreadCpuSeconds(int tid) {
  if (tid == 0) return -1;
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/schedstat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  unsigned long long ns = 0;
  const bool read = std::fscanf(file, "%llu", &ns) == 1;
  std::fclose(file);
  return read ? static_cast<double>(ns) / 1e9 : -1;
}

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Idle wake-ups of the system timer: lateness of each call behind its deadline. The deadlines
// are the timer's own: whole milliseconds plus its offset, from the millisecond it started in.
struct IdleWakeups {
  static constexpr size_t kCapacity = 1 << 16;
  int64_t startNs = 0;
  int64_t intervalNs = 0;
  std::atomic<size_t> count{0};
  std::atomic<int> tid{0};
  int64_t latenessNs[kCapacity] = {};
  int64_t nextDeadlineNs = 0;

  void Reset(int64_t start, int64_t interval) {
    startNs = start;
    intervalNs = interval;
    nextDeadlineNs = start + interval;
    count.store(0);
  }

  static void Callback(uint16_t, void* self) {
    auto* w = static_cast<IdleWakeups*>(self);
    const int64_t now = NowNs();
    if (w->tid.load(std::memory_order_relaxed) == 0) {
      w->tid.store(static_cast<int>(syscall(SYS_gettid)));
    }
    // A call that came after several deadlines is late against the newest one it stands for.
    while (w->nextDeadlineNs + w->intervalNs <= now) w->nextDeadlineNs += w->intervalNs;
    const size_t i = w->count.fetch_add(1, std::memory_order_relaxed);
    if (i < kCapacity) w->latenessNs[i] = now - w->nextDeadlineNs;
    w->nextDeadlineNs += w->intervalNs;
  }
};

const char* Verdict(bool met) {
  return met ? "PASS" : "MISS";
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename T>
T Percentile(std::vector<T> values, double p) {
  if (values.empty()) return T{};
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[i];
}

constexpr uint16_t kClient = 0x6B6B;
constexpr int kTracks = 16;
constexpr uint8_t kStep = 2;  // ticks between instants
constexpr uint8_t kTempo = 120;
constexpr uint8_t kTimebase = 48;

// Every track strikes a note at every instant; tracks 8..15 play on port B.
taktor::test::SongBuilder DenseSong(int instants) {
  taktor::test::SongBuilder song;
  song.Timebase(kTimebase).Tempo(kTempo);
  for (int t = 0; t < kTracks; ++t) {
    std::vector<taktor::test::Event> events;
    for (int i = 0; i < instants; ++i) {
      events.push_back(taktor::test::Note(static_cast<uint8_t>(36 + (i + 3 * t) % 60), kStep, 1,
                                          static_cast<uint8_t>(64 + t)));
    }
    song.Track(t).Channel(static_cast<uint8_t>((t / 8) * 0x10 + t % 8)).Events(events);
  }
  return song;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(2, std::min(14, std::atoi(argv[1]))) : 12;
  static BenchMidiOut device;
  static MeasuringTimer timer;
  taktor::platform::SetMidiOut(&device);
  taktor::platform::SetTimer(&timer);

  const uint32_t usPerTick = 60000000u / (kTempo * kTimebase);
  const int instants = static_cast<int>(static_cast<int64_t>(seconds) * 1000000 /
                                        (static_cast<int64_t>(kStep) * usPerTick));
  const std::string path = DenseSong(instants).WriteTemp("playback-bench");
  if (TaktorOpen(kClient, 0) != 0 || TaktorLoad(kClient, path.c_str()) != 0) {
    std::fprintf(stderr, "cannot open the engine or load the song\n");
    return 1;
  }
  const int16_t ports[2] = {0, 1};
  const double cpuBefore = CpuSeconds();
  const int64_t wallBefore = NowUs();
  if (TaktorPlay(kClient, ports, 2) != 0) {
    std::fprintf(stderr, "cannot play\n");
    return 1;
  }
  // The timer thread's own account starts with its first call; it is read again at the song's
  // end, while the thread still runs (it ends with the stop).
  while (timer.ThreadId() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double timerCpuBefore = ThreadCpuSeconds(timer.ThreadId());
  const int64_t timerWallBefore = NowUs();
  while (TaktorStatus(kClient) == PLAY_RUNNING) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double timerCpuAfter = ThreadCpuSeconds(timer.ThreadId());
  const double timerCpu =
      timerCpuBefore >= 0 && timerCpuAfter >= 0 ? timerCpuAfter - timerCpuBefore : -1;
  const int64_t timerWallUs = NowUs() - timerWallBefore;
  const int64_t wallUs = NowUs() - wallBefore;
  const double cpu = CpuSeconds() - cpuBefore;
  const uint16_t intervalMs = taktor::engine::g_engine.mmeTimerInterval;
  TaktorStop(kClient, 1);
  TaktorClose(kClient);

  // Instant i is the i-th block on port A that strikes channel 0, at song tick i * kStep.
  std::vector<int64_t> times;
  for (size_t e = 0; e < device.Count(); ++e) {
    const BenchMidiOut::Entry& entry = device.At(e);
    if (entry.handle == 1 && entry.length >= 3 && entry.head[0] == 0x90 && entry.head[2] != 0) {
      times.push_back(entry.timeUs);
    }
  }
  if (times.size() < 2) {
    std::fprintf(stderr, "the song was not delivered (%zu instants)\n", times.size());
    return 1;
  }
  // The ideal grid is anchored at the earliest delivery on it, so every error is a lateness.
  int64_t anchor = INT64_MAX;
  for (size_t i = 0; i < times.size(); ++i) {
    anchor = std::min(anchor, times[i] - static_cast<int64_t>(i) * kStep * usPerTick);
  }
  std::vector<double> errorMs;
  for (size_t i = 0; i < times.size(); ++i) {
    errorMs.push_back(
        static_cast<double>(times[i] - anchor - static_cast<int64_t>(i) * kStep * usPerTick) /
        1000.0);
  }
  std::vector<double> costUs;
  for (int64_t ns : timer.CostsNs()) costUs.push_back(static_cast<double>(ns) / 1000.0);

  // Baseline: an idle timer thread at the same interval for the same time. Its deadlines are
  // known exactly when the set-up did not cross a millisecond; else it is set up again.
  static IdleWakeups idle;
  uint16_t idleId = 0;
  for (;;) {
    const int64_t start = taktor::platform::AlignedStartNs(NowNs());
    idle.Reset(start, static_cast<int64_t>(intervalMs) * taktor::platform::kNsPerMs);
    idleId = taktor::platform::SystemTimer().SetEvent(intervalMs, &IdleWakeups::Callback, &idle);
    if (idleId == 0 || taktor::platform::AlignedStartNs(NowNs()) == start) break;
    taktor::platform::SystemTimer().KillEvent(idleId);
  }
  const double idleCpuBefore = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::microseconds(wallUs));
  const double idleThreadCpu = ThreadCpuSeconds(idle.tid.load());
  taktor::platform::SystemTimer().KillEvent(idleId);
  const double idleCpuPercent =
      100.0 * (CpuSeconds() - idleCpuBefore) / (static_cast<double>(wallUs) / 1e6);
  std::vector<double> idleMs;
  for (size_t i = 0; i < std::min(idle.count.load(), IdleWakeups::kCapacity); ++i) {
    idleMs.push_back(static_cast<double>(idle.latenessNs[i]) / 1e6);
  }

  const double p99 = Percentile(errorMs, 0.99);
  const double idleP99 = Percentile(idleMs, 0.99);
  const double costP99 = Percentile(costUs, 0.99);
  const double cpuPercent = 100.0 * cpu / (static_cast<double>(wallUs) / 1e6);
  const double timerCpuPercent = timerCpu >= 0 && timerWallUs > 0
                                     ? 100.0 * timerCpu / (static_cast<double>(timerWallUs) / 1e6)
                                     : -1;
  const double idleThreadPercent =
      idleThreadCpu >= 0 ? 100.0 * idleThreadCpu / (static_cast<double>(wallUs) / 1e6) : -1;
  const double errorTarget = intervalMs + 0.5;
  constexpr double kCostTarget = 50;
  constexpr double kCpuTarget = 1;
  std::printf("playback: %zu instants of %d notes in %.1f s, timer interval %u ms, %zu callbacks\n",
              times.size(), kTracks, static_cast<double>(wallUs) / 1e6, intervalMs, costUs.size());
  std::printf("delivery error ms: p50 %.3f  p99 %.3f  max %.3f   target p99 <= %.1f: %s\n",
              Percentile(errorMs, 0.5), p99, Percentile(errorMs, 1.0), errorTarget,
              Verdict(p99 <= errorTarget));
  std::printf("callback cost us:  p50 %.1f  p99 %.1f  max %.1f   target p99 < %.0f: %s\n",
              Percentile(costUs, 0.5), costP99, Percentile(costUs, 1.0), kCostTarget,
              Verdict(costP99 < kCostTarget));
  std::printf("cpu %% of one core: process %.2f  timer thread %.2f   target < %.0f: %s\n",
              cpuPercent, timerCpuPercent, kCpuTarget, Verdict(cpuPercent < kCpuTarget));
  std::printf(
      "baseline idle timer: wake-up lateness ms p50 %.3f  p99 %.3f  max %.3f; cpu %% process "
      "%.2f  thread %.2f (%.1f us per wake-up)\n",
      Percentile(idleMs, 0.5), idleP99, Percentile(idleMs, 1.0), idleCpuPercent, idleThreadPercent,
      idleMs.empty() ? 0.0 : idleThreadCpu * 1e6 / static_cast<double>(idleMs.size()));
  std::printf("ratio delivery p99 / idle wake-up p99: %.1f; cpu above the idle timer: %.2f %%\n",
              idleP99 > 0 ? p99 / idleP99 : 0.0, cpuPercent - idleCpuPercent);
  taktor::platform::SetTimer(nullptr);
  taktor::platform::SetMidiOut(nullptr);
  return 0;
}
