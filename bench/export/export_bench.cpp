// How fast a song is exported, in songs per second and as a multiple of its playing time: a
// dense song (16 tracks of short notes and controller moves) is rendered
//   1. by the interpreter alone, with a consumer that throws the rings' records away (baseline),
//   2. to a Standard MIDI File,
//   3. to a WAV file through the built-in synth's renderer,
// in the same process, and the export times are printed beside the baseline's.
//
//   export_bench [minutes, default 10] [soundfont, default TimGM6mb.sf2] [ticks between notes,
//                default 12: 256 notes a second; 96 gives a lighter 32 notes a second]
//
// The .wav export cannot be faster than the synth renders the same notes (compare
// synth_render_bench): with this many voices that, not the interpreter, sets its speed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/engine_session.h"
#include "cli/mid_export.h"
#include "cli/wav_export.h"
#include "engine/engine_state.h"
#include "engine/sequencer/interpreter.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"
#include "tests/support/song_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
using taktor::engine::g_engine;

constexpr int kTimebase = 96;
constexpr int kTempo = 120;
int g_noteStep = 12;  // ticks between the notes of a track (12: a 32nd note)

// 16 tracks, each a note every 32nd with a controller move every quarter, for `minutes`.
std::string WriteDenseSong(double minutes, const std::string& folder) {
  taktor::test::SongBuilder song;
  song.Title("Export benchmark").Timebase(kTimebase).Tempo(kTempo);
  long ticks = static_cast<long>(minutes * kTempo * kTimebase);
  for (int t = 0; t < 16; ++t) {
    std::vector<taktor::test::Event> events;
    for (long at = 0; at < ticks; at += g_noteStep) {
      if (at % kTimebase == 0) {
        events.push_back(
            taktor::test::ControlChange(11, static_cast<uint8_t>(at / kTimebase % 128)));
      }
      events.push_back(
          taktor::test::Note(static_cast<uint8_t>(36 + (at / g_noteStep * 5 + t * 7) % 60),
                             g_noteStep, g_noteStep - 2, 90));
    }
    song.Track(t).Channel(static_cast<uint8_t>(t)).Events(events);
  }
  std::vector<uint8_t> bytes = song.Build();
  std::string path = folder + "/dense.rcp";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The interpreter with a consumer that discards everything it wrote.
double InterpreterOnly(const std::string& path) {
  auto start = Clock::now();
  if (taktor::engine::LoadSong(path.c_str()) != 0) {
    std::fprintf(stderr, "the song did not load\n");
    std::exit(1);
  }
  taktor::engine::PrepareSong();
  while (g_engine.workTrackMask.load() != 0) {
    if (taktor::engine::FillStep() == 0) {
      for (auto* ring : g_engine.outputRing) {
        ring->read.store(ring->write.load());
      }
    }
  }
  return Seconds(start);
}

// Runs `work` until at least `minSeconds` have passed; seconds per run.
template <typename Work>
double PerRun(Work work, double minSeconds, int* runs) {
  auto start = Clock::now();
  *runs = 0;
  do {
    work();
    ++*runs;
  } while (Seconds(start) < minSeconds);
  return Seconds(start) / *runs;
}

void Report(const char* name, double perRun, double songSeconds, double baseline) {
  std::printf("%-18s %9.4f s/song %9.1f songs/s %10.0f x real time %7.2f x baseline\n", name,
              perRun, 1.0 / perRun, songSeconds / perRun, perRun / baseline);
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::string soundfont = argc > 2 ? argv[2] : "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (argc > 3 && std::atoi(argv[3]) > 2) {
    g_noteStep = std::atoi(argv[3]);
  }
  std::string folder = (std::filesystem::temp_directory_path() / "taktor-export-bench").string();
  std::filesystem::create_directories(folder);
  std::string song = WriteDenseSong(minutes, folder);

  taktor::cli::EngineSession session;
  if (!session.IsOpen()) {
    std::fprintf(stderr, "the engine did not open\n");
    return 1;
  }
  double songSeconds = minutes * 60;
  int runs = 0;
  double baseline = PerRun([&] { InterpreterOnly(song); }, 1.0, &runs);
  std::printf("dense song: %.1f minutes, 16 tracks, %d notes a second\n", minutes,
              16 * kTempo * kTimebase / 60 / g_noteStep);
  Report("interpreter only", baseline, songSeconds, baseline);

  taktor::cli::OfflineOptions options;
  options.maxUs = static_cast<int64_t>((minutes + 1) * 60e6);
  double mid = PerRun(
      [&] {
        if (!taktor::cli::ExportMid(song, folder + "/dense.mid", options).written) {
          std::fprintf(stderr, "the .mid export failed\n");
          std::exit(1);
        }
      },
      1.0, &runs);
  Report(".mid export", mid, songSeconds, baseline);

  taktor::cli::WavOptions wav;
  wav.soundfont = soundfont;
  double wavSeconds = PerRun(
      [&] {
        auto r = taktor::cli::ExportWav(song, folder + "/dense.wav", options, wav);
        if (!r.written) {
          std::fprintf(stderr, "the .wav export failed: %s\n", r.error.c_str());
          std::exit(1);
        }
      },
      0.0, &runs);
  Report(".wav export", wavSeconds, songSeconds, baseline);
  std::printf("targets: .mid at least 5000 x real time, .wav at least 50 x real time\n");
  std::filesystem::remove_all(folder);
  return 0;
}
