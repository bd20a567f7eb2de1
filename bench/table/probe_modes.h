// Modes of bench_probe kept in files of their own (bench_probe.cpp lists every mode).
#pragma once

namespace taktor::bench {

// bench_probe mid-size FILE.mid: "SIZE FULL": the file's size, and the size it would have with
// every channel message's status byte written (no running status).
int MidSize(const char* path);

// bench_probe wakes SECONDS CMD ARGS...: runs CMD on a pseudo-terminal; after a second of play,
// counts its threads' voluntary context switches (wakes) and processor time for SECONDS, presses
// space (pause), waits half a second, counts for SECONDS again, then presses q. Prints
// "PLAYING_WAKES PAUSED_WAKES PLAYING_CPU PAUSED_CPU": wakes a second, and per cent of a core.
int Wakes(double seconds, char** command);

}  // namespace taktor::bench
