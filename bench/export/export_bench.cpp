// How fast `taktor-cli export` renders, as a multiple of the song's playing time, for two songs
// built by code (bench_songs.h):
//   - the arrangement: a dense but ordinary 16-part song with drums on channel 10, pads,
//     controllers and pitch bends, about 55 note-ons a second;
//   - the machine gun: 256 note-ons a second, the extreme case.
// For each song, in the same process:
//   1. the interpreter alone, with a consumer that throws the rings' records away,
//   2. the built-in synth rendering silence for the song's length (effects and mixing, no voice),
//   3. the .mid export,
//   4. the .wav export through the built-in synth (44.1 kHz, stereo, 16 bit),
// and the .wav export's speed against the target of 50 times real time (PASS or MISS; the target
// is for the arrangement, the machine gun's figure shows how far the extreme case is).
// Then what the export's synth settings cost in sound: the arrangement's first minute exported
// as usual, with 256 voices instead of 128, and with one render thread, compared sample by
// sample.
//
// The figures are wall-clock times: on a busy machine the render threads get fewer cores, which
// the "cores busy on average" line shows.
//
// TAKTOR_BENCH_CORES and TAKTOR_BENCH_POLYPHONY override the export's render threads and
// voices, to try other settings.
//
//   export_bench [minutes, default 10] [soundfont, default TimGM6mb.sf2]
//                [machine gun: ticks between notes at timebase 96, default 12 = 256 notes/s]
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/export/bench_songs.h"
#include "cli/engine_session.h"
#include "engine/engine_state.h"
#include "engine/render/mid_export.h"
#include "engine/render/wav_export.h"
#include "engine/sequencer/interpreter.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"
#include "platform/audio/synth_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;
using taktor::engine::g_engine;

constexpr double kTargetSpeed = 50;       // .wav export, times real time
constexpr double kMidTargetSpeed = 5000;  // .mid export
constexpr double kRate = 44100;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "export_bench: %s\n", what.c_str());
  std::exit(1);
}

// Processor time of all the process's threads.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `work` until at least `minSeconds` have passed; seconds per run.
template <typename Work>
double PerRun(Work work, double minSeconds) {
  auto start = Clock::now();
  int runs = 0;
  do {
    work();
    ++runs;
  } while (Seconds(start) < minSeconds);
  return Seconds(start) / runs;
}

// The interpreter with a consumer that discards everything it wrote.
void InterpreterOnly(const std::string& path) {
  if (taktor::engine::LoadSong(path.c_str()) != 0) Fail("the song did not load");
  taktor::engine::PrepareSong();
  while (g_engine.workTrackMask.load() != 0) {
    if (taktor::engine::FillStep() == 0) {
      for (auto* ring : g_engine.outputRing) {
        ring->read.store(ring->write.load());
      }
    }
  }
}

// The synth as the .wav export builds it, rendering `seconds` of silence in large blocks.
void Silence(const std::string& soundfont, const taktor::render::WavOptions& wav, double seconds) {
  taktor::platform::SynthRenderer synth;
  if (!synth.Open(soundfont, kRate, wav.synth)) Fail(synth.Error());
  std::vector<int16_t> block(8192 * 2);
  for (double left = seconds * kRate; left > 0; left -= 8192) {
    synth.Render(block.data(), 8192);
  }
}

taktor::render::WavOptions ExportOptions(const std::string& soundfont) {
  taktor::render::WavOptions wav;
  wav.soundfont = soundfont;
  if (const char* v = std::getenv("TAKTOR_BENCH_CORES")) wav.synth.cpuCores = std::atoi(v);
  if (const char* v = std::getenv("TAKTOR_BENCH_POLYPHONY")) wav.synth.polyphony = std::atoi(v);
  return wav;
}

std::vector<int16_t> ExportSamples(const std::string& song, const std::string& out,
                                   const taktor::render::OfflineOptions& options,
                                   const taktor::render::WavOptions& wav) {
  if (!taktor::render::ExportWav(song, out, options, wav).written) Fail("the .wav export failed");
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                      static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
  }
  return samples;
}

// How far `other` is from `reference`: the difference's level below the signal in dB, and the
// largest difference of one sample.
void Compare(const char* what, const std::vector<int16_t>& reference,
             const std::vector<int16_t>& other) {
  size_t n = std::min(reference.size(), other.size());
  double signal = 0, noise = 0;
  int largest = 0;
  for (size_t i = 0; i < n; ++i) {
    double d = static_cast<double>(other[i]) - reference[i];
    signal += static_cast<double>(reference[i]) * reference[i];
    noise += d * d;
    largest = std::max(largest, static_cast<int>(std::abs(d)));
  }
  if (noise == 0) {
    std::printf("  %-34s identical\n", what);
    return;
  }
  std::printf("  %-34s difference %6.1f dB below the signal, at most %d of 32767 in one sample%s\n",
              what, 10 * std::log10(signal / noise), largest,
              reference.size() == other.size() ? "" : " (lengths differ)");
}

void QualityCheck(const std::string& song, const std::string& soundfont,
                  const std::string& folder) {
  taktor::render::OfflineOptions options;
  options.maxUs = 60'000'000;
  taktor::render::WavOptions wav = ExportOptions(soundfont);
  std::printf(
      "sound of the export settings (the arrangement up to its first minute, against %d voices "
      "on %d threads):\n",
      wav.synth.polyphony, wav.synth.cpuCores);
  std::vector<int16_t> reference = ExportSamples(song, folder + "/ref.wav", options, wav);
  taktor::render::WavOptions more = wav;
  more.synth.polyphony = 256;
  Compare("256 voices", reference, ExportSamples(song, folder + "/more.wav", options, more));
  taktor::render::WavOptions single = wav;
  single.synth.cpuCores = 1;
  Compare("one render thread", reference,
          ExportSamples(song, folder + "/single.wav", options, single));
}

// Loudness (RMS, dB of full scale) and samples at full scale.
void Level(const char* what, const std::vector<int16_t>& samples) {
  double sum = 0;
  size_t full = 0;
  for (int16_t s : samples) {
    sum += static_cast<double>(s) * s;
    if (s >= 32767 || s <= -32767) ++full;
  }
  const double rms = samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
  std::printf("  %-34s %7.2f dB RMS, %zu samples at full scale\n", what,
              rms > 0 ? 20 * std::log10(rms / 32768) : -200.0, full);
}

// What the limiter does to a whole song: its loudness against a render without it, which clips
// where the limiter turned the sound down.
void LimiterCheck(const char* title, const std::string& song, double seconds,
                  const std::string& soundfont, const std::string& folder) {
  taktor::render::OfflineOptions options;
  options.maxUs = static_cast<int64_t>((seconds + 60) * 1e6);
  taktor::render::WavOptions wav = ExportOptions(soundfont);
  std::printf("the limiter on the %s:\n", title);
  const std::vector<int16_t> limited = ExportSamples(song, folder + "/limited.wav", options, wav);
  taktor::render::WavOptions plain = wav;
  plain.limit = false;
  const std::vector<int16_t> clipped = ExportSamples(song, folder + "/plain.wav", options, plain);
  Level("with the limiter", limited);
  Level("without it", clipped);
  Compare("the difference", clipped, limited);
}

void Report(const char* name, double perRun, double songSeconds) {
  std::printf("  %-22s %9.3f s %10.1f x real time\n", name, perRun, songSeconds / perRun);
}

struct Speeds {
  double mid, wav;  // times real time
};

// Prints the figures of one song.
Speeds Measure(const char* title, const std::string& song, const taktor::bench::SongFigures& f,
               const std::string& soundfont, const std::string& folder) {
  std::printf(
      "%s: %.1f minutes, %d channels, %.1f note-ons/s, %.1f controllers/s, %.1f pitch "
      "bends/s\n",
      title, f.seconds / 60, f.channels, f.noteOns / f.seconds, f.controllers / f.seconds,
      f.pitchBends / f.seconds);
  taktor::render::OfflineOptions options;
  options.maxUs = static_cast<int64_t>((f.seconds + 60) * 1e6);
  taktor::render::WavOptions wav = ExportOptions(soundfont);

  Report("interpreter only", PerRun([&] { InterpreterOnly(song); }, 1.0), f.seconds);
  Report("synth, silence", PerRun([&] { Silence(soundfont, wav, f.seconds); }, 1.0), f.seconds);
  double mid = PerRun(
      [&] {
        if (!taktor::render::ExportMid(song, folder + "/song.mid", options).written) {
          Fail("the .mid export failed");
        }
      },
      1.0);
  Report(".mid export", mid, f.seconds);
  taktor::render::WavExportResult r;
  const double cpuBefore = CpuSeconds();
  double seconds = PerRun(
      [&] {
        r = taktor::render::ExportWav(song, folder + "/song.wav", options, wav);
        if (!r.written) Fail("the .wav export failed: " + r.error);
      },
      0.0);
  const double cpu = CpuSeconds() - cpuBefore;
  Report(".wav export", seconds, f.seconds);
  std::printf(
      "  .wav: %.1f s of audio, %d voices at most (polyphony %d, %d render threads); "
      "%.1f s of processor time, %.1f cores busy on average\n",
      static_cast<double>(r.frames) / kRate, r.peakVoices, wav.synth.polyphony, wav.synth.cpuCores,
      cpu, cpu / seconds);
  return {f.seconds / mid, f.seconds / seconds};
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::string soundfont = argc > 2 ? argv[2] : "/usr/share/sounds/sf2/TimGM6mb.sf2";
  int machineGunStep = argc > 3 ? std::atoi(argv[3]) : 12;
  if (minutes <= 0) Fail("minutes must be positive");
  std::string folder = (std::filesystem::temp_directory_path() / "taktor-export-bench").string();
  std::filesystem::create_directories(folder);

  taktor::cli::EngineSession session;
  if (!session.IsOpen()) Fail("the engine did not open");

  taktor::bench::SongFigures arranged, machineGun;
  std::string arrangedPath = folder + "/arranged.rcp";
  std::string machineGunPath = folder + "/machine-gun.rcp";
  if (!taktor::bench::WriteArrangedSong(minutes, arrangedPath, &arranged) ||
      !taktor::bench::WriteMachineGunSong(minutes, machineGunStep, machineGunPath, &machineGun)) {
    Fail("the songs could not be written (too long for a track?)");
  }
  Speeds speeds = Measure("arrangement", arrangedPath, arranged, soundfont, folder);
  double extreme = Measure("machine gun", machineGunPath, machineGun, soundfont, folder).wav;
  double speed = speeds.wav;
  std::printf(".mid export of the arrangement: %.0f x real time, target %.0f x: %s\n", speeds.mid,
              kMidTargetSpeed, speeds.mid >= kMidTargetSpeed ? "PASS" : "MISS");
  std::printf(".wav export of the arrangement: %.1f x real time, target %.0f x: %s\n", speed,
              kTargetSpeed, speed >= kTargetSpeed ? "PASS" : "MISS");
  std::printf(".wav export of the machine gun: %.1f x real time (%s the target)\n", extreme,
              extreme >= kTargetSpeed ? "meets" : "below");
  QualityCheck(arrangedPath, soundfont, folder);
  LimiterCheck("arrangement", arrangedPath, arranged.seconds, soundfont, folder);
  LimiterCheck("machine gun", machineGunPath, machineGun.seconds, soundfont, folder);
  std::filesystem::remove_all(folder);
  return 0;
}
