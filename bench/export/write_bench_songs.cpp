// Writes the export benchmark's songs into a folder, for comparing exports of two builds:
// `write_bench_songs FOLDER [minutes]` writes FOLDER/arranged.rcp and FOLDER/machine-gun.rcp.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/export/bench_songs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: write_bench_songs FOLDER [minutes]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const double minutes = argc > 2 ? std::atof(argv[2]) : 10.0;
  taktor::bench::SongFigures figures;
  if (!taktor::bench::WriteArrangedSong(minutes, folder + "/arranged.rcp", &figures) ||
      !taktor::bench::WriteMachineGunSong(minutes, 12, folder + "/machine-gun.rcp", &figures)) {
    std::fprintf(stderr, "write_bench_songs: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
