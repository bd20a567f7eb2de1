// How long TaktorLoad takes (reading, checks, preparation and the scan that finds the length)
// for songs below 64 KiB: generated worst cases of the paths whose work grows faster than the
// file, and every song file given (a fuzzer's corpus, say). Each load is set beside a plain
// read of the same file in the same run. The goal: every load under 10 ms.
//
//   load_bench [--write FOLDER] [song files or folders...]
//
// --write also keeps the generated songs in FOLDER.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tools/song_builder/song_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using taktor::test::Cmd;
using taktor::test::Event;
using taktor::test::LoopEnd;
using taktor::test::LoopStart;
using taktor::test::Note;
using taktor::test::SameMeasure;
using taktor::test::SongBuilder;
using taktor::test::Tempo;

constexpr uint16_t kClient = 0x1B0B;
constexpr double kGoalMs = 10.0;
constexpr size_t kLimit = 65536;  // the files this bench is about are smaller

// Events of the first track that keep an RCP file (18 tracks) below 64 KiB, and an RCP3.0 one.
constexpr int kRcpEvents = 15700;
constexpr int kRcp3Events = 10200;

struct Song {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Event> Notes(int n, uint8_t step) {
  std::vector<Event> events;
  for (int i = 0; i < n; ++i)
    events.push_back(Note(static_cast<uint8_t>(60 + i % 12), step, 1, 100));
  return events;
}

// Same-measure references to a measure far down the track, after many events, or to one that
// is not there: each reference not yet linked is looked up from the track's start.
SongBuilder FarReferences(int events, int references) {
  std::vector<Event> track = Notes(events - references, 1);
  while (static_cast<int>(track.size()) < events) track.push_back(SameMeasure(1023));
  SongBuilder song;
  song.Track(0).Events(track);
  return song;
}

// Two nested loops of 255 passes around a tempo change and many notes: the scan enters the
// tempo changes pass by pass.
SongBuilder TempoInLongLoops(int events) {
  std::vector<Event> track = {LoopStart(), LoopStart(), Tempo(64, 1)};
  const std::vector<Event> notes = Notes(events - 5, 0);
  track.insert(track.end(), notes.begin(), notes.end());
  track.push_back(LoopEnd(255));
  track.push_back(LoopEnd(255));
  SongBuilder song;
  song.Track(0).Events(track);
  return song;
}

// Gradual tempo changes on every tick: the longest tempo map, each entry stepped through.
SongBuilder GradualTempos(int events) {
  std::vector<Event> track;
  for (int i = 0; i < events; ++i) track.push_back(Tempo(i % 2 ? 255 : 10, 1, 1));
  SongBuilder song;
  song.Track(0).Events(track);
  return song;
}

// Every track a loop of 255 passes in a loop of 255 around a tempo change and a note.
SongBuilder ShortTempoLoopsOnEveryTrack() {
  SongBuilder song;
  for (int t = 0; t < 18; ++t) {
    song.Track(t).Events({LoopStart(), LoopStart(), Tempo(static_cast<uint8_t>(40 + t), 1),
                          Note(60, 1, 1, 100), LoopEnd(255), LoopEnd(255)});
  }
  return song;
}

std::vector<Song> WorstCases() {
  std::vector<Song> songs = {
      {"far same-measure references (RCP)", FarReferences(kRcpEvents, 4000).Build()},
      {"references to a missing measure (RCP3.0)", FarReferences(kRcp3Events, 1000).BuildRcp3()},
      {"tempo change in long nested loops (RCP)", TempoInLongLoops(kRcpEvents).Build()},
      {"tempo change in long nested loops (RCP3.0)", TempoInLongLoops(kRcp3Events).BuildRcp3()},
      {"gradual tempo change on every tick", GradualTempos(kRcpEvents).Build()},
      {"tempo loops on every track", ShortTempoLoopsOnEveryTrack().Build()},
  };
  return songs;
}

// The fastest of `repeats` runs of `f`, in milliseconds.
template <typename F>
double FastestMs(int repeats, F f) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// The baseline: open, read and close the file, as the loader's first step does.
void PlainRead(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return;
  char buffer[65536];
  while (std::fread(buffer, 1, sizeof buffer, f) == sizeof buffer) {
  }
  std::fclose(f);
}

struct Timing {
  double loadMs;
  double readMs;
  int16_t result;
};

Timing Measure(const std::string& path, int repeats) {
  int16_t result = 0;
  const double load = FastestMs(repeats, [&] { result = TaktorLoad(kClient, path.c_str()); });
  const double read = FastestMs(repeats, [&] { PlainRead(path); });
  return {load, read, result};
}

void Row(const std::string& name, size_t size, const Timing& t) {
  std::printf("%-44s %6zu B  load %8.3f ms  read %7.4f ms  x%-8.0f %s\n", name.c_str(), size,
              t.loadMs, t.readMs, t.loadMs / std::max(t.readMs, 1e-6),
              t.loadMs < kGoalMs ? "PASS" : "MISS");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work =
      fs::temp_directory_path() / ("taktor-load-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "config");
  setenv("TAKTOR_CONFIG_DIR", (work / "config").c_str(), 1);
  taktor::platform::testing::ManualTime time;
  time.Install();
  taktor::platform::testing::RecordingMidiOut midi(time);
  midi.Install();
  midi.AddDevice("Bench A");
  if (TaktorOpen(kClient, 0) != 0) {
    std::fprintf(stderr, "load_bench: the engine does not open\n");
    return 1;
  }
  bool allPass = true;
  int first = 1;
  fs::path keep;
  if (argc > 2 && std::string(argv[1]) == "--write") {
    keep = argv[2];
    fs::create_directories(keep);
    first = 3;
  }

  std::printf("Generated worst cases (fastest of 5 loads; goal: under %.0f ms):\n", kGoalMs);
  int number = 0;
  for (const Song& song : WorstCases()) {
    const fs::path path =
        keep.empty() ? work / "song.rcp" : keep / ("worst-" + std::to_string(++number) + ".rcp");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.bytes.data()),
               static_cast<std::streamsize>(song.bytes.size()));
    if (song.bytes.size() >= kLimit) std::printf("(%s is not below 64 KiB)\n", song.name.c_str());
    const Timing t = Measure(path.string(), 5);
    Row(song.name, song.bytes.size(), t);
    if (t.result != 0) std::printf("  (the load returned %d)\n", t.result);
    allPass = allPass && t.loadMs < kGoalMs;
  }

  std::vector<fs::path> files;
  for (int i = first; i < argc; ++i) {
    const fs::path given = argv[i];
    if (fs::is_directory(given)) {
      for (const auto& entry : fs::recursive_directory_iterator(given)) {
        if (entry.is_regular_file() && entry.file_size() < kLimit) files.push_back(entry.path());
      }
    } else if (fs::is_regular_file(given)) {
      files.push_back(given);
    }
  }
  if (!files.empty()) {
    std::printf(
        "\nGiven files below 64 KiB: %zu (each loaded once; the slowest five again, "
        "fastest of 5):\n",
        files.size());
    std::vector<std::pair<double, fs::path>> once;
    double total = 0;
    for (const fs::path& file : files) {
      const Timing t = Measure(file.string(), 1);
      total += t.loadMs;
      once.emplace_back(t.loadMs, file);
    }
    std::sort(once.rbegin(), once.rend());
    for (size_t i = 0; i < std::min<size_t>(5, once.size()); ++i) {
      const fs::path& file = once[i].second;
      const Timing t = Measure(file.string(), 5);
      Row(file.filename().string().substr(0, 44), fs::file_size(file), t);
      allPass = allPass && t.loadMs < kGoalMs;
    }
    std::printf("mean load of all given files: %.4f ms\n",
                total / static_cast<double>(files.size()));
  }
  TaktorClose(kClient);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  std::printf("\n%s: every load under %.0f ms\n", allPass ? "PASS" : "MISS", kGoalMs);
  return allPass ? 0 : 1;
}
