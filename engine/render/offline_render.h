// Offline rendering (export): the interpreter of real-time playback run without a timer. The
// song starts as a play starts (the same play start), and the records of both output rings are
// read tick by tick by the same ring reader as the timer service's (pre-roll delays in ms, step
// delays, tempo records including gradual changes one step per tick, measure records, MIDI
// blocks split into messages), but as fast as the machine allows.
//
// This is the engine's C++ interface for exports, for the terminal front end, the window and
// the benchmarks. It runs in the caller's process on the caller's thread, on an engine opened
// there (TaktorOpen) that is not playing.
//
// Positions are given as an output tick and a time in microseconds:
// - with the pre-roll (reset messages, control file messages or both), tick 0 is its first
//   message; the pre-roll's milliseconds are converted to ticks at the song's initial tempo
//   (control file messages keep their pauses in whole ticks), and song tick T (counted from the
//   end of the pre-roll, as the timer counts it) lands on preRollTicks + T;
// - without it, output tick s is the interpreter's step s (the earliest track starts at step 1,
//   which playback reaches one tick after the pre-roll's end), so song tick T lands on T - 1.
// The time of a song tick is its time on the song's clock, the exact sum of the tick lengths up
// to it that playback uses too (rounded to the nearest microsecond only when it is handed over),
// so output and playback do not drift apart however long the song is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace taktor::render {

struct OfflinePosition {
  uint32_t tick;   // output tick (see above)
  int64_t timeUs;  // microseconds from the start of the output
};

class OfflineSink {
 public:
  virtual ~OfflineSink() = default;
  // One complete MIDI message for logical port `port` (0 = A, 1 = B), in the order the
  // interpreter wrote them. `preRoll` marks the reset messages before the song.
  virtual void Message(int port, OfflinePosition at, const uint8_t* msg, size_t n,
                       bool preRoll) = 0;
  // The tick length changed; it holds from `at` on. It is exactly 3,840,000,000 / `divisor`
  // microseconds (see SongClock). Called once for the initial tempo at tick 0 before anything
  // else.
  virtual void TickLength(OfflinePosition at, uint64_t divisor) = 0;
  // The messages of one block of `port` have all been handed over (blocks are the units the
  // interpreter writes; see MessageOrigin).
  virtual void BlockEnd(int port, bool preRoll) {
    (void)port;
    (void)preRoll;
  }
  // The messages that follow until the next BlockEnd are a control file's (pre-roll) messages.
  virtual void ControlFileBlock(int port) { (void)port; }
  // True once the sink can take nothing more (its file reached its size limit, a write failed):
  // the render stops at once instead of running on to its end.
  virtual bool Stopped() const { return false; }
};

// How a song is rendered. Add new choices here, each with a default that keeps today's output.
struct OfflineOptions {
  bool resets = false;                  // put the play-start reset messages before the song
  uint32_t resetMask[2] = {};           // RESET_GS, RESET_GM, RESET_ALL_CONTROLLERS per port
  int64_t maxUs = 20LL * 60 * 1000000;  // cut the output here
  // Cut the output after this many song ticks, or once this many song messages went out (the
  // block that reaches the count is finished first); 0 = no such bound. A render bounded so is
  // short whatever the song holds (fuzzing, previews).
  uint32_t maxTicks = 0;
  uint64_t maxMessages = 0;
  // Told the output time reached so far (µs), on the rendering thread, at most once per
  // progressIntervalMs of the platform clock (CurrentClock), the first time after the first
  // interval. Unset, it costs one test per tick.
  std::function<void(int64_t timeUs)> progress;
  uint32_t progressIntervalMs = 100;
  // Put the messages of the control files the song names before the song (after the resets),
  // paced as on real-time play. Songs that name none render as without it.
  bool controlFiles = true;
  // Set from any thread to end the render at once, as a sink that takes nothing more does.
  const std::atomic<bool>* cancel = nullptr;
  // The song tick the output begins at: above 0, the song is interpreted silently up to there
  // and the output begins with the chase (after the resets and control files), and song tick T
  // of the output is song tick startTick + T.
  uint32_t startTick = 0;
};

struct OfflineResult {
  int16_t code = 0;       // 0, or the loader's result code
  OfflinePosition end{};  // position of the last message (or of the cut)
  bool cut = false;       // stopped at maxUs, maxTicks or maxMessages; every sounding note released
  bool stopped = false;   // ended early: the sink took nothing more, or the render was cancelled
  uint32_t preRollTicks = 0;
  int64_t preRollUs = 0;
  uint16_t timebase = 0;
  uint32_t initialUsPerTick = 0;
};

// Loads `path` into the open engine and renders it into `sink`. The engine must be open (its
// rings are used) and not playing; the song stays loaded afterwards.
OfflineResult RenderOffline(const char* path, const OfflineOptions& options, OfflineSink& sink);
// Renders the song the engine has loaded (engine::LoadSong returned 0), as RenderOffline does
// after its load: for a caller that looked at the song first, without reading it again.
OfflineResult RenderLoadedSong(const OfflineOptions& options, OfflineSink& sink);

}  // namespace taktor::render
