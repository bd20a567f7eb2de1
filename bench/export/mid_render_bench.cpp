// The .mid export inside the process (load, render, write), for the arrangement of the bench
// songs at seven lengths from 1/16 to 4 times the 4-minute song (64 times apart). Each length is
// exported five times to /dev/null (the file's bytes are written, the disk's flush is not
// timed) and the fastest run kept, by the process's processor time (on a machine whose cores
// are all busy the wall clock measures the wait for a core, not the export); its size is that of
// one export to a file; a line fitted to time against output bytes gives the cost of one byte and
// what a run costs whatever its length. Prints one line per length, then "fit NS_PER_BYTE FIXED_MS"
// and "four-minutes MS BYTES".
//
//   mid_render_bench FOLDER
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/export/bench_songs.h"
#include "cli/engine_session.h"
#include "taktor/taktor_ex.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "mid_render_bench: %s\n", what.c_str());
  std::exit(1);
}

// One load and .mid render of `song` into `out` through the engine's exports; false with the
// reason in `error`.
bool ExportMid(const std::string& song, const std::string& out, std::string* error) {
  constexpr uint16_t kClient = taktor::cli::EngineSession::kClient;
  const int16_t loaded = TaktorLoad(kClient, song.c_str());
  if (loaded != 0) {
    *error = "load result " + std::to_string(loaded);
    return false;
  }
  TaktorRenderOptions options{};
  options.structSize = sizeof options;
  options.format = TAKTOR_RENDER_MID;
  options.maxMs = 24u * 3600 * 1000;
  TaktorRenderResult result{};
  const int16_t rendered = TaktorRender(kClient, out.c_str(), &options, &result);
  if (rendered != 0) {
    *error = "render result " + std::to_string(rendered) + " " + result.error;
    return false;
  }
  return true;
}

// The fastest of five exports of `song`, in seconds; the file's size in `bytes`.
double BestExport(const std::string& song, const std::string& out, double* bytes) {
  std::string error;
  if (!ExportMid(song, out, &error)) Fail("cannot export " + song + ": " + error);
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const double start = CpuSeconds();
    const bool written = ExportMid(song, "/dev/null", &error);
    const double seconds = CpuSeconds() - start;
    if (!written) Fail("the export of " + song + " failed: " + error);
    best = std::min(best, seconds);
  }
  *bytes = static_cast<double>(std::filesystem::file_size(out));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) Fail("usage: mid_render_bench FOLDER");
  const std::string folder = argv[1];
  taktor::cli::EngineSession engine;
  if (!engine.IsOpen()) Fail("the engine did not open");
  std::vector<double> xs;
  std::vector<double> ys;
  double fourMs = 0;
  double fourBytes = 0;
  for (double minutes = 0.25; minutes <= 16.0; minutes *= 2) {
    const std::string song = folder + "/render-" + std::to_string(minutes) + ".rcp";
    taktor::bench::SongFigures figures;
    if (!taktor::bench::WriteArrangedSong(minutes, song, &figures)) Fail("cannot write " + song);
    double bytes = 0;
    const double seconds = BestExport(song, folder + "/render.mid", &bytes);
    std::printf("%6.2f minutes: %9.0f bytes in %8.3f ms\n", minutes, bytes, seconds * 1000);
    xs.push_back(bytes);
    ys.push_back(seconds);
    if (minutes == 4.0) {
      fourMs = seconds * 1000;
      fourBytes = bytes;
    }
  }
  // Least squares: seconds = fixed + perByte * bytes.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    sx += xs[i];
    sy += ys[i];
    sxx += xs[i] * xs[i];
    sxy += xs[i] * ys[i];
  }
  const double perByte = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double fixed = (sy - perByte * sx) / n;
  std::printf("fit %.2f %.3f\n", perByte * 1e9, fixed * 1000);
  std::printf("four-minutes %.3f %.0f\n", fourMs, fourBytes);
  return 0;
}
