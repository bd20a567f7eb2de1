// The song scan: walks every track once as playback would, without output, to find the song's
// length in ticks, its tempo changes, and from both the length in microseconds.
#include <algorithm>
#include <iterator>

#include "engine/song/event_commands.h"
#include "engine/song/scan_repeats.h"
#include "engine/song/song_prepare.h"
#include "engine/song/tempo_map.h"
#include "engine/song/track_events.h"
#include "engine/song/track_flow.h"
#include "engine/song_clock.h"

namespace taktor::engine {
namespace {

// Memory for the tempo map while the engine is not open (no ring A to borrow).
alignas(8) uint8_t g_scanScratch[(kTempoMapCapacity + 1) * kTempoMapEntrySize];
static_assert(sizeof g_scanScratch <= kRingDataSize, "the tempo map must fit into ring A");

uint8_t* TempoMapMemory() {
  OutputRing* ringA = g_engine.outputRing[0];
  return ringA != nullptr ? ringA->data : g_scanScratch;
}

// Events the scan reads in one track at most. Loops walked pass by pass (see ScanLoopEnd) can
// nest 16 deep with up to 255 passes each; a track that would take longer than this to read
// would also play for days, so its scan stops there as at an endless loop and the load still
// finishes promptly. Repeats of the walk are counted rather than read (scan_repeats.h), and
// count towards the budget as if they had been read.
constexpr uint32_t kScanEventBudget = 1u << 24;

// The walk's repeats; one track is scanned at a time.
ScanRepeats g_repeats;
bool g_countRepeats = true;
uint32_t g_eventBudget = kScanEventBudget;
uint64_t g_eventsCounted = 0;

void ClearLiveBit(const TrackState& track) {
  g_engine.liveTrackMask.fetch_and(~track.trackBit);
}

void AddTicks(ScanWalk& walk, uint32_t ticks) {
  const uint32_t before = walk.tick;
  walk.tick += ticks;
  if (walk.tick < before) {
    ++walk.wrapped;
  }
}

// Ticks stop at the largest count rather than wrap round to a short song.
void MultiplyTicks(ScanWalk& walk, uint64_t ticks) {
  ++walk.multiplied;
  if (ticks > UINT32_MAX) {
    ++walk.wrapped;
  }
  walk.tick = static_cast<uint32_t>(std::min<uint64_t>(ticks, UINT32_MAX));
}

// Loop end reached by the scan. While no tempo change has come from inside a loop, a loop's
// passes all take as long as the first, so its length is multiplied instead of walked; after
// one, the loop is walked pass by pass so that its tempo changes enter the map once per pass.
// Walking stops as soon as the passes left cannot change the map: from the second pass on
// every pass reads the same events from the same state, so when a pass entered no tempo change,
// took no time, or found the map full, the passes left only add the same ticks again, and the
// loop ends at once with those ticks counted.
void ScanLoopEnd(TrackState& track, uint16_t count, ScanWalk& walk) {
  if (count == 0) {
    // An endless loop: the track never reaches its end, so it stops counting towards the song
    // length here and the scan reads on after the loop end. This holds also when the loop holds
    // a tempo change, since walking an endless loop pass by pass would never finish.
    if (!walk.endlessReached && track.loopDepth > 0) {
      walk.endlessReached = true;
      walk.endlessEnd = walk.tick;  // with one pass, the track ends here
      walk.endlessPass = walk.tick - track.loopStack[track.loopDepth - 1].startTick;
    }
    if (track.loopDepth > 0) {
      --track.loopDepth;
      ClearLiveBit(track);
    }
    return;
  }
  if (!walk.tempoOutsideLoops) {
    if (track.loopDepth > 0) {
      LoopFrame& frame = track.loopStack[track.loopDepth - 1];
      const bool repeated = frame.loopEnd != nullptr;  // this pass is the second or later
      const uint32_t passTicks = walk.tick - frame.passStartTick;
      const bool passChangesNothing =
          passTicks == 0 || walk.tempoChanges == frame.passTempoChanges || walk.mapFull;
      if (repeated && frame.remaining > 1 && passChangesNothing) {
        MultiplyTicks(walk, uint64_t{walk.tick} + uint64_t{frame.remaining - 1u} * passTicks);
        --track.loopDepth;
        if (frame.savedReturn != nullptr) {
          track.sameMeasureReturn = frame.savedReturn;
        }
        return;  // reading goes on after the loop end
      }
    }
    const int depth = track.loopDepth;
    track.currentEvent = EndLoop(track, track.currentEvent, count);
    if (track.loopDepth == depth && depth > 0) {
      LoopFrame& frame = track.loopStack[depth - 1];  // back at the loop's start
      frame.passStartTick = walk.tick;
      frame.passTempoChanges = walk.tempoChanges;
    }
    return;
  }
  if (track.loopDepth > 0) {
    const LoopFrame& frame = track.loopStack[track.loopDepth - 1];
    MultiplyTicks(walk, uint64_t{walk.tick} + uint64_t{count - 1u} * (walk.tick - frame.startTick));
    --track.loopDepth;
  }
}

bool IsJump(uint8_t c) {
  return c == command::kLoopEnd || c == command::kSameMeasure || c == command::kMeasureEnd;
}

// Where a track first reaches the end of an endless loop (0 = never), and that loop's pass.
struct EndlessLoop {
  uint32_t end = 0;
  uint32_t pass = 0;
};

// A tempo change enters the map at the tick the walk has reached.
void ScanTempoChange(const TrackEvent& e, const TrackState& track, TempoMap& map, ScanWalk& walk) {
  walk.tempoOutsideLoops = track.loopDepth <= 0;
  const uint8_t tempo[4] = {command::kTempoChange, 0, TempoRatioOf(e), e.p2};
  map.Enter(tempo, walk.tick, &walk.hint);
  g_repeats.Entered(tempo, walk.tick);
  ++walk.tempoChanges;
  walk.mapFull = map.Full();
}

// A loop start opens a frame whose passes start at the walk's tick.
void ScanLoopStart(TrackState& track, const ScanWalk& walk) {
  if (StartLoop(track, walk.tick)) {
    LoopFrame& frame = track.loopStack[track.loopDepth - 1];
    frame.passStartTick = walk.tick;
    frame.passTempoChanges = walk.tempoChanges;
  }
}

// A same-measure event at `event` borrows the measure it names; inside a borrowed measure it
// ends it instead.
void ScanSameMeasure(const uint8_t* event, TrackState& track) {
  if (track.sameMeasureReturn == nullptr) {
    track.sameMeasureReturn = track.currentEvent;
    track.currentEvent = FollowSameMeasure(event, track, track.currentEvent);
  } else {
    track.currentEvent = track.sameMeasureReturn;
    track.sameMeasureReturn = nullptr;
  }
}

// One event `e` of the track, read at `event` (the track already points past it): moves the
// walk's tick and follows loops and borrowed measures. `live` says the track still sounds.
void ScanEvent(TrackState& track, const uint8_t* event, const TrackEvent& e, bool live,
               TempoMap& map, ScanWalk& walk) {
  const uint16_t step = e.step;
  switch (e.command) {
    case command::kMidiChannel:
      if (live && (e.p1 == 0 || e.p1 > 32)) {
        track.channel = 0xFF;
        ClearLiveBit(track);
      }
      AddTicks(walk, step);
      break;
    case command::kTempoChange:
      ScanTempoChange(e, track, map, walk);
      AddTicks(walk, step);
      break;
    case command::kKeySignature:
    case command::kComment:
    case command::kContinuation:
      break;
    case command::kLoopEnd:
      ScanLoopEnd(track, step, walk);
      walk.lowestDepth = std::min<int>(walk.lowestDepth, track.loopDepth);
      break;
    case command::kLoopStart:
      ScanLoopStart(track, walk);
      break;
    case command::kSameMeasure:
      ScanSameMeasure(event, track);
      break;
    case command::kMeasureEnd:
      if (track.sameMeasureReturn != nullptr) {
        track.currentEvent = track.sameMeasureReturn;
        track.sameMeasureReturn = nullptr;
      }
      break;
    default:
      AddTicks(walk, step);
      break;
  }
}

// Reads one track to its end (or until no track is live any more); returns its length in ticks
// and, in `endless`, its first endless loop.
uint32_t ScanTrack(TrackState& track, TempoMap& map, EndlessLoop* endless) {
  *endless = {};
  if (g_engine.liveTrackMask == 0 || !track.active) {
    return 0;
  }
  ScanWalk walk;
  walk.tick = static_cast<uint16_t>(track.stepCountdown);
  walk.lowestDepth = track.loopDepth;
  const bool live = (track.trackBit & g_engine.liveTrackMask) != 0;
  g_repeats.Reset();
  while (g_engine.liveTrackMask != 0 && track.active) {
    if (g_countRepeats && IsJump(track.currentEvent[0])) {
      g_eventsCounted += g_repeats.AtJump(track, walk, map, g_eventBudget);
    }
    if (++walk.eventsRead > g_eventBudget) {
      ClearLiveBit(track);
      break;
    }
    const uint8_t* event = track.currentEvent;
    const TrackEvent e = ReadEvent(event);
    if (e.command == command::kEndOfTrack) {
      ClearLiveBit(track);
      track.active = 0;
      break;
    }
    track.currentEvent = NextEvent(event);
    ScanEvent(track, event, e, live, map, walk);
  }
  *endless = {walk.endlessEnd, walk.endlessPass};
  return walk.tick;
}

// The song's clock after the map's entries up to `until` (all of them by default), as playback
// times it: each entry's change is applied at its tick, after that tick has passed and a running
// gradual change has moved on it.
SongClock ClockThrough(const TempoMap& map, uint32_t until = UINT32_MAX) {
  SongClock clock;
  // Entry 0 (tick 0, no track reaches it) stands for the start and changes nothing, so that a
  // tempo below 8 counts as it plays until the first tempo change.
  clock.Start(g_engine.songTempo, g_engine.timebase);
  uint32_t prev = 0;
  for (int i = 0; i <= map.Count(); ++i) {
    const TempoMapEntry entry = map.At(i);
    if (entry.tick > until) {
      break;
    }
    while (prev < entry.tick && clock.Gliding()) {
      clock.Tick();
      ++prev;
    }
    clock.Advance(entry.tick - prev);
    prev = entry.tick;
    if (i == 0 && entry.tick == 0) {
      continue;
    }
    clock.Record(entry.event[2], entry.event[3]);
  }
  return clock;
}

// The time of the map's end entry on the song's clock. Rounded to the nearest microsecond at the
// end only; 64 bits hold a song longer than 2^32 microseconds (71:35).
uint64_t IntegrateTempoMap(const TempoMap& map) {
  const SongClock clock = ClockThrough(map);
  g_engine.tempoRatio = static_cast<int16_t>(clock.Ratio());
  g_engine.tempoTarget = static_cast<int16_t>(clock.Target());
  g_engine.tempoStep = static_cast<int16_t>(clock.Step());
  g_engine.usPerTick = clock.UsPerTick();
  return NearestUs(clock.Time());
}

}  // namespace

void SetScanCountsRepeats(bool on) {
  g_countRepeats = on;
}

void SetScanEventBudget(uint32_t events) {
  g_eventBudget = events != 0 ? events : kScanEventBudget;
}

uint64_t ScanEventsCounted() {
  return g_eventsCounted;
}

void ScanSong() {
  g_eventsCounted = 0;
  LoopLimit& limit = g_engine.loopLimit;
  std::fill(std::begin(limit.endlessEnd), std::end(limit.endlessEnd), 0);
  std::fill(std::begin(limit.endlessPass), std::end(limit.endlessPass), 0);
  if (g_engine.songBlock == nullptr) {
    return;
  }
  TempoMap map(TempoMapMemory());
  uint32_t songTicks = 0;
  uint32_t firstPassEnd = 0;
  for (TrackState& track : SongTracks()) {
    EndlessLoop endless;
    track.lengthTicks = ScanTrack(track, map, &endless);
    songTicks = std::max(songTicks, track.lengthTicks);
    firstPassEnd = std::max(firstPassEnd, endless.end);
    const auto t = static_cast<size_t>(&track - g_engine.tracks);
    limit.endlessEnd[t] = endless.end;
    limit.endlessPass[t] = endless.pass;
  }
  map.AppendEnd(songTicks);
  // The tick length of the first pass's last ticks (a change at the end tick comes after them);
  // every pass ends with the tempo the first ends with.
  limit.firstPassUsPerTick =
      firstPassEnd != 0 ? ClockThrough(map, firstPassEnd - 1).UsPerTick() : 0;
  const uint64_t lengthUs = IntegrateTempoMap(map);
  g_engine.songLengthUs = lengthUs;
  g_engine.songLengthNowUs = lengthUs;
}

}  // namespace taktor::engine
