// The MME timer service. Runs on the timer's thread beside the application's thread: nothing
// here allocates or locks. The application changes playState to stop or pause; this side reads
// it at entry and works only while it reads "running". The busy flags are atomic exchanges.
#include "engine/sequencer/timer_service.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

#include "engine/engine_state.h"
#include "engine/sequencer/block_tracking.h"
#include "engine/sequencer/channel_view.h"
#include "engine/sequencer/delivery_mix.h"
#include "engine/sequencer/fill_lead.h"
#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/reset.h"
#include "engine/sequencer/ring_reader.h"
#include "engine/song/song_prepare.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/notify.h"
#include "platform/timer.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

void PostCommand(uint32_t code, uint32_t lParam) {
  const uint16_t window = g_engine.notifyWindow.load();
  if (window != 0) {
    platform::PostNotify(window, platform::WM_COMMAND, code, lParam);
  }
}

// Holds a busy flag taken with an atomic exchange and gives it back when the holder leaves, also
// when a device throws on the way: a flag left set would keep every later call out and make a
// stop or pause wait for it forever.
class BusyFlag {
 public:
  explicit BusyFlag(std::atomic<bool>& flag) : flag_(flag), held_(!flag.exchange(true)) {}
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  ~BusyFlag() { Release(); }

  bool Held() const { return held_; }
  void Release() {
    if (held_) {
      flag_.store(false);
      held_ = false;
    }
  }

 private:
  std::atomic<bool>& flag_;
  bool held_;
};

// The clock's reading for this call: its microseconds, and the wrapping milliseconds they make
// (NowMs). lastTime 0 means "no time taken yet", so the one millisecond in 2^32 at which the
// wrapping clock reads 0 is taken as 1.
struct ClockReading {
  uint32_t ms;
  uint64_t us;
};
ClockReading ReadClock() {
  const uint64_t us = platform::CurrentClock().NowUs();
  const auto ms = static_cast<uint32_t>(us / 1000);
  return {ms != 0 ? ms : 1, us};
}

void SetLastTime(const ClockReading& now) {
  g_engine.lastTime = now.ms;
  g_engine.lastTimeUs = now.us;
}

// Microseconds from the last reading to `now`: whole milliseconds by the wrapping clock (so the
// wrap at 2^32 ms costs nothing), and the part of a millisecond a finer clock gives.
uint32_t MicrosecondsSinceLast(const ClockReading& now) {
  const uint32_t ms = now.ms - g_engine.lastTime;
  const auto subNow = static_cast<int64_t>(now.us % 1000);
  const auto subLast = static_cast<int64_t>(g_engine.lastTimeUs % 1000);
  return static_cast<uint32_t>(int64_t{ms} * g_engine.usPerMsFactor + subNow - subLast);
}

// The longest sleep while a record waits to fall due. Ticks are counted from the clock, so a
// call in which no record falls due changes nothing but the elapsed time, ticks and measure the
// player reads; this keeps those fresh (the window shows them every 50 ms). The stop, a pause
// and a new song tempo wake the timer at once (WakeNow).
constexpr uint64_t kLongestWaitUs = 40000;

// Asks the timer for the next call when the next record is due, instead of after the period:
// the ticks until the nearest port's countdown runs out (one tick while a gradual tempo change
// moves or a new song tempo waits for its first tick), at their exact time on the song's clock,
// but no later than kLongestWaitUs from `now`. `nowRealUs` is the real time played at `now`. A
// port that is waiting for the refill asks for nothing, so the period holds then.
void AskForTheNextCall(const ClockReading& now, uint64_t nowRealUs) {
  int32_t wait = INT32_MAX;
  for (int port = 0; port < 2; ++port) {
    const int32_t countdown = g_engine.portCountdown[port];
    if (countdown > 0 && countdown < wait) {
      wait = countdown;
    }
  }
  const SongClock& clock = g_engine.songClock;
  if (clock.Gliding() || g_engine.songTempo.load() != g_engine.tempoInUse) {
    wait = 1;
  }
  if (wait == INT32_MAX) {
    return;
  }
  const FineTime due = clock.Time() + FineTime{static_cast<uint32_t>(wait)} * clock.FineLength();
  const uint64_t dueRealUs = FloorUs(due + (FineTime{1} << kFineShift) - 1);  // rounded up
  const uint64_t dueUs = now.us + (dueRealUs > nowRealUs ? dueRealUs - nowRealUs : 0);
  const uint64_t latestUs = now.us + kLongestWaitUs;
  platform::CurrentTimer().WakeAt(g_engine.timerId.load(), dueUs < latestUs ? dueUs : latestUs);
}

// The same in the pre-roll, whose pauses count whole milliseconds of the clock.
void AskForTheNextPreRollCall(const ClockReading& now) {
  int32_t wait = INT32_MAX;
  for (int port = 0; port < 2; ++port) {
    const int32_t countdown = g_engine.portCountdown[port];
    if (countdown > 0 && countdown < wait) {
      wait = countdown;
    }
  }
  if (g_engine.preRollDone != 0 || wait == INT32_MAX) {
    return;
  }
  platform::CurrentTimer().WakeAt(g_engine.timerId.load(),
                                  now.us - now.us % 1000 + uint64_t(wait) * 1000);
}

// While nothing plays (paused, or stopped after the song's end with the timer still there) the
// timer sleeps this long: a resume wakes it (WakeNow), a stop or play kills it. The bound only
// keeps the requested time far from any clock's wrap.
constexpr uint64_t kIdleWaitUs = 3600ull * 1000000;

// Instants the refill writes at most in one call: the rings fill up long before in an ordinary
// song; the bound keeps one call short when a song's instants are tiny.
constexpr int kMaxInstantsPerRefill = 256;

// The rings are drained and the song is written out, or they hold a record that does not belong
// here: the song is over. A stop or pause the application made meanwhile is kept, and then no
// song end is reported. True when this call ended the song.
bool EndOfStream() {
  int16_t running = PLAY_RUNNING;
  if (g_engine.playState.compare_exchange_strong(running, PLAY_STOPPED)) {
    PostCommand(ENGINE_SONG_END, 0);
    return true;
  }
  return false;
}

// Publishes the clock's tempo for the player and the other threads: the whole microseconds of a
// tick and the ratio, target and step of a gradual change.
void PublishTempo() {
  const SongClock& clock = g_engine.songClock;
  g_engine.usPerTick.store(clock.UsPerTick());
  g_engine.tempoRatio.store(static_cast<int16_t>(clock.Ratio()));
  g_engine.tempoTarget.store(static_cast<int16_t>(clock.Target()));
  g_engine.tempoStep.store(static_cast<int16_t>(clock.Step()));
}

void ApplyTempoRecord(uint8_t ratio, uint8_t perTick) {
  g_engine.songClock.Record(ratio, perTick);
  PublishTempo();
}

// What a port's reading came to. A dry ring ends the song only when the interpreter has no
// track left to write; while it has, the refill fell behind the clock (an underrun): the port
// waits, its countdown still due, and the next call delivers what the refill wrote meanwhile,
// late. True when the song is over for this reason.
bool SongOver(int port, RingReadEnd end) {
  if (end == RingReadEnd::kStreamEnd) {
    return true;
  }
  if (end != RingReadEnd::kDry) {
    return false;
  }
  if (g_engine.workTrackMask.load(std::memory_order_relaxed) == 0) {
    return true;
  }
  const uint32_t count = g_engine.ringUnderruns.fetch_add(1) + 1;
  platform::LogFromRealtime(platform::LogLevel::kWarning,
                            "timer service: a ring ran dry while the song had tracks left "
                            "(underrun; port, count); its records go out late",
                            port, count);
  return false;
}

// When a record of the timed pass fell due: the clock reading of the tick being read.
struct DueTimes {
  uint64_t tickUs = 0;
  bool known = false;
};

// What the records do in real time: blocks go to the port's device straight from the ring,
// without a copy unless delivery drops the notes of silenced channels, and the song's blocks
// are tracked as they went out; tempo and measure records change the engine's state. A dry ring
// stops the reading: the refill runs after delivery.
class RealTimeActions final : public RingRecordActions {
 public:
  explicit RealTimeActions(bool song) : song_(song) {}
  void SetDue(DueTimes due) { due_ = due; }

  bool Dry(int, uint16_t) override { return false; }
  void Block(int port, uint16_t, const uint8_t* bytes, uint16_t n) override {
    if (song_) {
      bytes = MixedBlock(port, bytes, n);
    }
    if (n > 0) {
      platform::MidiHeader* header = g_engine.midiHeaderBlock;
      if (header != nullptr && due_.known) {
        header->dueUs = due_.tickUs;
      }
      SendLongMessage(g_engine.midiOutHandle[port], header, bytes, n);
      if (header != nullptr) {
        header->dueUs = 0;
      }
    }
    if (song_) {
      TrackBlock(port, bytes, n);
    }
  }
  void Tempo(uint8_t ratio, uint8_t perTick) override { ApplyTempoRecord(ratio, perTick); }
  void Measure(uint16_t measure) override { g_engine.currentMeasure.store(measure); }

 private:
  bool song_;     // false in the pre-roll, whose blocks are not tracked
  DueTimes due_;  // none in the pre-roll: its blocks are due when handed over
};

// The reset pre-roll, timed in milliseconds. Its blocks are not tracked.
void PreRollPass(uint32_t now) {
  const auto elapsed = static_cast<int32_t>(now - g_engine.lastTime);
  RealTimeActions actions(false);
  for (int port = 0; port < 2; ++port) {
    OutputRing& ring = *g_engine.outputRing[port];
    uint16_t read = ring.read.load(std::memory_order_relaxed);
    int32_t& countdown = g_engine.portCountdown[port];
    countdown -= elapsed;
    const RingReadEnd end = ReadPreRollRecords(port, ring, read, countdown, actions);
    ring.read.store(read, std::memory_order_release);
    if (end == RingReadEnd::kPreRollEnd) {
      g_engine.preRollDone = 1;
    } else if (SongOver(port, end)) {
      (void)EndOfStream();
      return;
    }
  }
  if (g_engine.preRollDone != 0) {
    // The song's first step delay follows at once.
    g_engine.portCountdown[0] = 1;
    g_engine.portCountdown[1] = 1;
  }
}

// The song's records, timed on the song's clock: the ticks that fit up to the real time
// `untilRealUs` pass in stretches that end where a port's next record falls due (one tick at a
// time while a gradual tempo change moves), and each stretch's records are read at its last
// tick, so a tempo record sets the length of exactly the ticks after it. `readingUs` is the
// clock reading that stands for `untilRealUs`. The read indices are published only after the
// call is done with them. Returns the ticks played; `ended` is set when the stream ended the
// song.
uint32_t TimedPass(uint64_t untilRealUs, uint64_t readingUs, uint16_t read[2], bool& ended) {
  SongClock& clock = g_engine.songClock;
  RealTimeActions actions(true);
  const FineTime until = FineFromUs(untilRealUs);
  uint32_t played = 0;
  ended = false;
  while (!ended && played < UINT16_MAX) {
    const uint64_t due = clock.TicksUntil(until);
    if (due == 0) {
      break;
    }
    uint64_t step = std::min<uint64_t>(due, UINT16_MAX - played);
    for (int port = 0; port < 2; ++port) {
      const int32_t countdown = g_engine.portCountdown[port];
      if (countdown > 0) {
        step = std::min<uint64_t>(step, static_cast<uint64_t>(countdown));
      }
    }
    if (clock.Gliding()) {
      step = 1;
      clock.Tick();
      PublishTempo();
    } else {
      clock.Advance(step);
    }
    played += static_cast<uint32_t>(step);
    const uint64_t tickRealUs = NearestUs(clock.Time());
    actions.SetDue({readingUs - (untilRealUs - std::min(tickRealUs, untilRealUs)), true});
    for (int port = 0; port < 2 && !ended; ++port) {
      int32_t& countdown = g_engine.portCountdown[port];
      countdown -= static_cast<int32_t>(step);
      ended = SongOver(
          port, ReadSongRecords(port, *g_engine.outputRing[port], read[port], countdown, actions));
    }
  }
  ended = ended && EndOfStream();
  return played;
}

// A song with no playable track has nothing to end its stream but this. The song end is
// reported again when this call's stream end has just reported it (the dry ring and the empty
// song are two reasons), but not over a pause or stop the application made meanwhile: that state
// stays.
void EndCheck(bool streamEndedNow) {
  if (g_engine.playableTracks != 0) {
    return;
  }
  const uint16_t id = g_engine.timerId.exchange(0);
  if (id != 0) {
    platform::CurrentTimer().KillEvent(id);
  }
  int16_t running = PLAY_RUNNING;
  if (g_engine.playState.compare_exchange_strong(running, PLAY_STOPPED) || streamEndedNow) {
    PostCommand(ENGINE_SONG_END, 0);
  }
}

// Fills the rings as far as they take (or the song goes): a dense song needs more than one
// instant per call. A refill still running from an earlier call keeps this one out.
// refillBusy is taken before serviceBusy is released, so that the application, waiting for both
// to clear, never sees a gap between delivery and refill.
void Refill(BusyFlag& service) {
  BusyFlag refill(g_engine.refillBusy);
  service.Release();
  if (refill.Held()) {
    for (int n = 0; n < kMaxInstantsPerRefill && !FilledFarEnoughAhead() && FillStep() == 1; ++n) {
    }
  }
}

// The first call after a play start: time is counted from here, from the song's start or from
// the point inside it that the play starts at.
void StartTiming(const ClockReading& reading) {
  const StartPoint& from = g_engine.startPoint;
  g_engine.elapsedMs.store(from.set ? from.elapsedMs : 0);
  g_engine.playedTicks.store(from.set ? from.step : 0);
  g_engine.ringUnderruns.store(0);
  SetLastTime(reading);
  g_engine.usRemainder = 0;
  g_engine.realUs = 0;
  g_engine.preRollDone = 0;
  // The song's clock starts where preparation (or the way to the point) left it.
  g_engine.tempoInUse = g_engine.preparedTempo;
  if (from.set) {
    // Real time goes on from the point's time on the song's clock (rounded up: never behind).
    g_engine.songClock = from.clock;
    g_engine.realUs = FloorUs(from.clock.Time() + (FineTime{1} << kFineShift) - 1);
    PublishTempo();
  } else {
    g_engine.songClock.Start(g_engine.preparedTempo, g_engine.timebase);
  }
}

}  // namespace

void TimerService() {
  const ClockReading reading = ReadClock();
  const uint32_t now = reading.ms;
  if (g_engine.playState.load() != PLAY_RUNNING) {
    SetLastTime(reading);
    platform::CurrentTimer().WakeAt(g_engine.timerId.load(), reading.us + kIdleWaitUs);
    return;
  }
  // A play moved to another point starts afresh, as a play start does.
  if (g_engine.playRestart.exchange(false)) {
    g_engine.lastTime = 0;
  }
  // The first call after a resume: the pause ends now (unless the play starts afresh below).
  if (g_engine.resumeReading.exchange(false) && g_engine.lastTime != 0) {
    SetLastTime(reading);
  }
  if (g_engine.lastTime == 0) {
    StartTiming(reading);
    return;
  }
  BusyFlag service(g_engine.serviceBusy);
  if (!service.Held()) {
    return;
  }
  // Checked again now that the flag is held: a pause or stop that came in between has set its
  // state before it looks at the flag, so either it waits for this call or this call sees it.
  if (g_engine.playState.load() != PLAY_RUNNING) {
    return;
  }
  if (g_engine.preRollDone == 0) {
    PreRollPass(now);
    SetLastTime(reading);
    AskForTheNextPreRollCall(reading);
    return;
  }

  ApplyMixAtDelivery();
  // The clock wraps at 2^32 ms; the unsigned difference is the time between the two readings,
  // across the wrap as well.
  const uint32_t elapsed = now - g_engine.lastTime;
  const uint64_t realUs = g_engine.realUs + MicrosecondsSinceLast(reading);
  const uint32_t oldUsPerTick = g_engine.usPerTick.load();
  if (g_engine.songClock.TicksUntil(FineFromUs(realUs)) == 0) {
    // lastTime stays, so the time keeps adding up until it makes a tick.
    PublishChannelView();
    AskForTheNextCall(reading, realUs);
    return;
  }
  uint16_t read[2] = {g_engine.outputRing[0]->read.load(std::memory_order_relaxed),
                      g_engine.outputRing[1]->read.load(std::memory_order_relaxed)};
  bool songEnded = false;
  // One call takes at most 65,535 ticks (a late call of ticks of a few microseconds holds
  // more); the rest waits for the next call, which the records then due ask for at once.
  const uint32_t ticks = TimedPass(realUs, reading.us, read, songEnded);
  g_engine.elapsedMs.fetch_add(elapsed);
  g_engine.playedTicks.fetch_add(ticks);
  g_engine.realUs = realUs;
  SetLastTime(reading);
  g_engine.usRemainder =
      static_cast<uint32_t>(realUs - std::min(realUs, FloorUs(g_engine.songClock.Time())));
  // A new song tempo from the client (property 0x2002) takes effect from this call's last tick
  // on. Only this thread writes the tempo ratio and its target, so a tempo change can never land
  // between a tempo record's ratio and its target.
  const uint16_t tempo = g_engine.songTempo.load();
  if (tempo != g_engine.tempoInUse) {
    g_engine.songClock.SetSongTempo(tempo);
    g_engine.tempoInUse = tempo;
    PublishTempo();
  }
  const uint32_t usPerTick = g_engine.usPerTick.load();
  if (usPerTick != oldUsPerTick) {
    PostCommand(ENGINE_TEMPO_CHANGED, usPerTick);
  }
  PublishChannelView();
  g_engine.outputRing[0]->read.store(read[0], std::memory_order_release);
  g_engine.outputRing[1]->read.store(read[1], std::memory_order_release);
  EndCheck(songEnded);
  AskForTheNextCall(reading, realUs);
  Refill(service);
}

}  // namespace taktor::engine

extern "C" TAKTOR_API void TAKTORTIMERSERV(uint16_t /*timerId*/, void* /*user*/) {
  // Nothing may leave the timer's thread. The busy flags have been given back on the way out;
  // what was being delivered or refilled in this call is lost, the next call goes on.
  // The reason is recorded for a line written outside this thread (no text is made here).
  try {
    taktor::engine::TimerService();
  } catch (...) {
    taktor::platform::LogFromRealtime(taktor::platform::LogLevel::kError,
                                      "timer service: a device failed during delivery; what it "
                                      "was sending is lost",
                                      taktor::engine::g_engine.playState.load());
  }
}
