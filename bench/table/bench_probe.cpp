// The measuring tool of the performance table (run.sh):
//   bench_probe notes FILE.mid        note-on times of a Standard MIDI File, in µs, one a line
//   bench_probe jack NAME             a JACK client NAME with an input port "in": until SIGTERM
//                                     it keeps each note-on's frame; then prints the note-ons'
//                                     times in µs (the frames by each cycle's mapping to JACK's
//                                     clock) and their place in their period ("TIME OFFSET")
//   bench_probe time OUT CMD ARGS...  runs CMD (its output to OUT.out and OUT.err) and writes
//                                     "wall user sys maxrss" to OUT (seconds to the µs, KiB);
//                                     exits with CMD's status
//   bench_probe idle SECONDS MS       a thread that wakes every MS ms at absolute deadlines and
//                                     does nothing; prints the process's CPU share in per cent
//   bench_probe wav FILE.wav          peak, samples at full scale and RMS level of a 16-bit WAV
//   bench_probe silence SECONDS SF2   the built-in synth as the .wav export sets it up, rendering
//                                     SECONDS of silence; prints "wall cpu" in seconds
//   bench_probe mid-size FILE.mid     the file's size and its size without running status
//   bench_probe wakes SECONDS CMD...  context switches and CPU of CMD on a terminal, playing and
//                                     paused (probe_modes.h)
//   bench_probe errors IDEAL OBSERVED two lists of times (µs): the observed ones against the
//                                     ideal ones, after a constant latency and a constant
//                                     difference in rate (the line that fits best); prints
//                                     "p50 p99 max latency ppm raw-p99": µs off that line, the
//                                     latency, the rate in parts per million, and the p99 after
//                                     the median distance alone
#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/table/probe_modes.h"
#include "platform/audio/synth_renderer.h"
#include "tests/cli/smf_timing.h"
#include "tools/smf_reader/smf_reader.h"

namespace {

int Notes(const char* path) {
  taktor::test::SmfFile smf;
  std::string error;
  if (!taktor::test::ReadSmfFile(path, &smf, &error)) {
    std::fprintf(stderr, "bench_probe: %s: %s\n", path, error.c_str());
    return 1;
  }
  std::vector<double> times;
  for (size_t t = 0; t < smf.tracks.size(); ++t) {
    for (const auto& m : taktor::test::Messages(smf, static_cast<int>(t))) {
      if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] != 0) {
        times.push_back(m.timeMs * 1000);
      }
    }
  }
  std::sort(times.begin(), times.end());
  for (double us : times) std::printf("%.1f\n", us);
  return 0;
}

std::atomic<bool> g_stop{false};
void Stop(int) {
  g_stop.store(true);
}

struct JackNotes {
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  static constexpr size_t kMax = 1 << 20;
  std::vector<std::pair<uint64_t, uint32_t>> notes =
      std::vector<std::pair<uint64_t, uint32_t>>(kMax);
  std::atomic<size_t> count{0};
};

int Process(jack_nframes_t frames, void* user) {
  auto* j = static_cast<JackNotes*>(user);
  void* buffer = jack_port_get_buffer(j->port, frames);
  // Frames as times by the cycle's own mapping: a dummy driver's frames drift from the clock.
  jack_nframes_t start = 0;
  jack_time_t startUs = 0;
  jack_time_t nextUs = 0;
  float periodUs = 0;
  if (jack_get_cycle_times(j->client, &start, &startUs, &nextUs, &periodUs) != 0) {
    startUs = jack_frames_to_time(j->client, jack_last_frame_time(j->client));
    nextUs = startUs + static_cast<jack_time_t>(periodUs);
  }
  const uint32_t n = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < n; ++i) {
    jack_midi_event_t e;
    if (jack_midi_event_get(&e, buffer, i) != 0 || e.size != 3) continue;
    if ((e.buffer[0] & 0xF0) != 0x90 || e.buffer[2] == 0) continue;
    const size_t at = j->count.load(std::memory_order_relaxed);
    if (at >= JackNotes::kMax) continue;
    j->notes[at] = {startUs + (nextUs - startUs) * e.time / frames, e.time};
    j->count.store(at + 1, std::memory_order_release);
  }
  return 0;
}

int Jack(const char* name) {
  static JackNotes j;
  jack_status_t status;
  j.client = jack_client_open(name, JackNoStartServer, &status);
  if (j.client == nullptr) {
    std::fprintf(stderr, "bench_probe: no JACK server\n");
    return 1;
  }
  j.port = jack_port_register(j.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(j.client, Process, &j);
  if (j.port == nullptr || jack_activate(j.client) != 0) return 1;
  signal(SIGTERM, Stop);
  signal(SIGINT, Stop);
  std::printf("ready\n");
  std::fflush(stdout);
  while (!g_stop.load()) usleep(10000);
  jack_client_close(j.client);
  const size_t n = j.count.load();
  for (size_t i = 0; i < n; ++i) {
    std::printf("%llu %u\n", static_cast<unsigned long long>(j.notes[i].first), j.notes[i].second);
  }
  return 0;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Idle(double seconds, int periodMs) {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  const double cpu0 = CpuSeconds();
  const long wakes = static_cast<long>(seconds * 1000 / periodMs);
  for (long i = 0; i < wakes; ++i) {
    at.tv_nsec += periodMs * 1000000L;
    while (at.tv_nsec >= 1000000000L) {
      at.tv_nsec -= 1000000000L;
      ++at.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
  std::printf("%.3f\n", (CpuSeconds() - cpu0) / seconds * 100);
  return 0;
}

int Wav(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) return 1;
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.data() + 44);
  const size_t n = (bytes.size() - 44) / 2;
  int peak = 0;
  size_t full = 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int s = std::abs(static_cast<int>(samples[i]));
    peak = std::max(peak, s);
    if (s >= 32767) ++full;
    sum += static_cast<double>(s) * s;
  }
  const double rms = n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0;
  std::printf("%d %zu %.2f\n", peak, full, rms > 0 ? 20 * std::log10(rms / 32768) : -200.0);
  return 0;
}

int Silence(double seconds, const char* soundfont) {
  taktor::platform::SynthOptions options;
  options.polyphony = 128;
  options.cpuCores = std::min(4, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  options.threadSafe = false;
  taktor::platform::SynthRenderer synth;
  if (!synth.Open(soundfont, 44100, options)) {
    std::fprintf(stderr, "bench_probe: %s\n", synth.Error().c_str());
    return 1;
  }
  std::vector<float> buffer(2 * 32768);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const double cpu0 = CpuSeconds();
  for (double done = 0; done < seconds * 44100; done += 32768)
    synth.RenderFloat(buffer.data(), 32768);
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall = static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  std::printf("%.2f %.2f\n", wall, CpuSeconds() - cpu0);
  return 0;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// A whole process timed to the microsecond (GNU time's wall clock counts hundredths).
int Time(const char* out, char** command) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string base = out;
    const int o = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open((base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o >= 0) dup2(o, 1);
    if (e >= 0) dup2(e, 2);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 127;
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall = static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  FILE* f = std::fopen(out, "w");
  if (f == nullptr) return 127;
  std::fprintf(f, "%.6f %.6f %.6f %ld\n", wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime),
               usage.ru_maxrss);
  std::fclose(f);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::vector<double> ReadTimes(const char* path) {
  std::vector<double> times;
  std::ifstream in(path);
  for (double t; in >> t;) {
    times.push_back(t);
    in.ignore(1 << 20, '\n');
  }
  return times;
}

int Errors(const char* idealPath, const char* observedPath) {
  const std::vector<double> ideal = ReadTimes(idealPath);
  const std::vector<double> observed = ReadTimes(observedPath);
  const size_t n = std::min(ideal.size(), observed.size());
  if (n == 0 || ideal.size() != observed.size()) {
    std::fprintf(stderr, "bench_probe: %zu ideal and %zu observed note-ons\n", ideal.size(),
                 observed.size());
    if (n == 0) return 1;
  }
  std::vector<double> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = observed[i] - ideal[i];
  std::vector<double> matched = ideal;
  if (ideal.size() != observed.size()) {
    // Notes were lost (a JACK server that overran): each observed one is paired with the ideal
    // one nearest to it after the latency of the first ten.
    std::vector<double> first(d.begin(),
                              d.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(n, 10)));
    std::sort(first.begin(), first.end());
    const double lead = first[first.size() / 2];
    for (size_t i = 0; i < n; ++i) {
      const double want = observed[i] - lead;
      auto at = std::lower_bound(ideal.begin(), ideal.end(), want);
      if (at == ideal.end() || (at != ideal.begin() && want - *(at - 1) < *at - want)) --at;
      matched[i] = *at;
      d[i] = observed[i] - *at;
    }
  }
  const std::vector<double>& reference = matched;
  std::vector<double> sorted = d;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[n / 2];
  const auto p99 = [n](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(n - 1, n * 99 / 100)];
  };
  std::vector<double> raw(n);
  for (size_t i = 0; i < n; ++i) raw[i] = std::fabs(d[i] - median);
  // A clock that runs at a rate of its own (the engine's whole-µs tick is 64 ppm short at 120
  // beats and timebase 48; a dummy JACK driver's frames drift) moves the distance steadily:
  // the line d = a + b * t that fits best takes out both the latency and the rate.
  double meanT = 0, meanD = 0;
  for (size_t i = 0; i < n; ++i) {
    meanT += reference[i] / static_cast<double>(n);
    meanD += d[i] / static_cast<double>(n);
  }
  double sumTT = 0, sumTD = 0;
  for (size_t i = 0; i < n; ++i) {
    sumTT += (reference[i] - meanT) * (reference[i] - meanT);
    sumTD += (reference[i] - meanT) * (d[i] - meanD);
  }
  const double rate = sumTT > 0 ? sumTD / sumTT : 0;
  const double latency = meanD - rate * meanT;
  std::vector<double> off(n);
  for (size_t i = 0; i < n; ++i) off[i] = std::fabs(d[i] - latency - rate * reference[i]);
  std::sort(off.begin(), off.end());
  std::printf("%.0f %.0f %.0f %.0f %.1f %.0f\n", off[n / 2], off[std::min(n - 1, n * 99 / 100)],
              off[n - 1], latency + rate * reference[0], rate * 1e6, p99(raw));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "notes" && argc == 3) return Notes(argv[2]);
  if (mode == "jack" && argc == 3) return Jack(argv[2]);
  if (mode == "time" && argc >= 4) return Time(argv[2], argv + 3);
  if (mode == "idle" && argc == 4) return Idle(std::atof(argv[2]), std::atoi(argv[3]));
  if (mode == "wav" && argc == 3) return Wav(argv[2]);
  if (mode == "errors" && argc == 4) return Errors(argv[2], argv[3]);
  if (mode == "silence" && argc == 4) return Silence(std::atof(argv[2]), argv[3]);
  if (mode == "mid-size" && argc == 3) return taktor::bench::MidSize(argv[2]);
  if (mode == "wakes" && argc >= 4) return taktor::bench::Wakes(std::atof(argv[2]), argv + 3);
  std::fprintf(stderr, "usage: see the head of bench/table/bench_probe.cpp\n");
  return 2;
}
