// The S-MPU play path: the song written as sequencer words into ring A (used as a ring of
// 8,192 words), pulled by the driver, with progress reported back through driver events.
//
// Threads: the client's thread starts, pauses and stops; the driver's thread calls
// RSSCALLBACKMAN; the timer thread runs TAKTORSMPUTIMERSERV; the engine's event thread runs
// the event handler. All of them may reach SmpuFillStep, which runs behind one try-flag: a
// caller that finds it taken leaves the work to the one inside. Nothing on these paths
// allocates or waits for a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/engine_state.h"
#include "rdsmpu.h"

namespace taktor::engine {

constexpr uint16_t kSmpuRingWords = 8192;
constexpr uint16_t kSmpuMonitorWords = 256;
constexpr uint16_t kSmpuEventMessage = 0x7FFF;

struct SmpuPathState {
  std::atomic<uint16_t> eventFlags{0};
  int16_t resumeTrack = -1;
  int16_t measurePending = 0;
  uint16_t maxMeasure = 0;  // over the tracks visited in the instant being written
  std::atomic<uint16_t> lastReportedTempo{0};
  uint16_t eventWindow = 0;  // 0 = none
  SmpuMonitorRing monitorRing{};
  uint16_t monitorWords[kSmpuMonitorWords] = {};
  uint8_t savedEnvironment[SMPU_ENV_SIZE] = {};
  std::atomic<bool> fillBusy{false};     // SmpuFillStep is running
  std::atomic<bool> pullBusy{false};     // RSSCALLBACKMAN is running
  std::atomic<bool> handlerBusy{false};  // the event handler is running
  std::atomic<bool> refilling{false};    // the callbacks refill the ring (a timer period is on)
  std::atomic<uint32_t> underruns{0};    // the driver found the ring dry while tracks lived
  // The song's steps as the sequencer's clocks: step s ends on clock floor(s * clocksNum /
  // clocksDen), so a timebase whose steps are no whole number of clocks keeps its tempo (the
  // remainder is spread over the steps, never added up).
  uint32_t clocksNum = 2;
  uint32_t clocksDen = 1;
  uint64_t stepsWritten = 0;
  // The tempo words time the clocks: a clock lasts t * 125 / (6 * bb) us for tempo word t. The
  // exact t of a tick is seldom whole, so each wait takes its clocks at t and t + 1 in the
  // shares that make its length exact; `owed` is what is left over (in 2^-20 of a clock at
  // t = 1) for the next wait, so that nothing adds up.
  uint64_t divisor = 1;  // the song clock's tick divisor in force (see SongClock)
  // The song names port B (a channel byte or channel change of it): only then do reset words go
  // to port B's output, so that the unit opens that output only for a song that plays on it.
  bool portBUsed = true;
  // The ticks played, counted from the driver's reports at the tempo each reports.
  uint64_t reportedUs = 0;  // the time of the last report
  uint64_t tickRemainder =
      0;  // what did not make a whole tick yet, in µs x tenths of bpm x timebase
  int64_t owed = 0;
  uint16_t lastTempo = 0;  // the value of the last tempo word written
  // Note-offs that fell due at the point a play starts at: the first instant sends them first.
  bool heldNoteOffs = false;
};

extern SmpuPathState g_smpu;

// Ring A as words.
uint16_t SmpuFreeWords();
uint16_t SmpuUsedWords();
// Appends one word; the caller has made sure of the room.
void SmpuPutWord(uint16_t word);
// Appends an exclusive message of n bytes (F0 to F7) for port/channel pn: F0pn, then the bytes
// after F0 two a word, with the continuation word where a word other than the last brings the
// write index back to 0. SmpuExclusiveRoom is the room it needs.
void SmpuPutExclusive(uint16_t pn, const uint8_t* message, uint16_t n);
uint16_t SmpuExclusiveRoom(uint16_t n);

// The song's control files, streamed by SmpuFillStep before the song's first instant.
// SmpuBeginControlMessages (play start, before the pre-fill) takes the loaded song's prepared
// messages when `send`; SmpuEndControlMessages drops what is left (stop).
void SmpuBeginControlMessages(bool send);
void SmpuEndControlMessages();
bool SmpuControlPending();
// Writes the next message and its wait: 1, or 0 when none is left or the ring lacks room.
int16_t SmpuControlStep();
// The path still has words to write: control messages or the song's tracks.
bool SmpuHasWork();

// The interpreter of this path. SmpuFillStep: 1 when one instant was written completely, 0
// when the song is written out or the ring lacked room (or another thread is inside).
int16_t SmpuFillStep();
int32_t SmpuAdvanceTime(int32_t n);
// Writes the wait for `steps` song steps, moving a gradual tempo change one step per song step.
void SmpuDelay(uint32_t steps);
// Starts the timing of a song: `clocksPerQuarter` of the clock code chosen, the song's tempo
// word `tempo` written (by the caller) first.
void SmpuStartTiming(uint32_t clocksPerQuarter, uint16_t tempo);
// After SmpuStartTiming, for a play that starts inside the song: the tempo (and a gradual
// change under way) as the song's clock has it at the point, and the note-offs due there sent
// before the point's events.
void SmpuGoOnFrom(const StartPoint& point);
// The clocks a quarter note holds at clock code `code` (2,880,000 / its tempo numerator).
uint32_t SmpuClocksPerQuarter(uint16_t code);
// Writes the tempo word `t` unless it is the one in force.
void SmpuPutTempo(uint16_t t);
// An immediate tempo change to `ratio` (64 = the song's prepared tempo).
void SmpuTempoNow(uint8_t ratio);
// The tempo word's value for the ratio `ratio` (64ths of the song's prepared tempo).
uint16_t SmpuTempoParameter(uint32_t ratio);
// The same for an immediate change to `ratio`.
uint16_t SmpuImmediateTempoParameter(uint8_t ratio);
// The reset words of `items` (the reset item bits) with `value`.
void SmpuResetToRing(uint32_t items, int16_t value);

// Play control on this path (client's thread). A fresh start begins at song tick `startTick`
// (0: the song's start; above, silently up to there, then the chase).
int16_t StartSmpuPlayback(uint32_t startTick = 0);
bool SmpuOpen(uint16_t unit);
void SmpuPause();
void SmpuStop();
void SmpuClose();
// The song tempo changed while the driver plays.
void SmpuTempoChanged(uint16_t newTempo);

// The event window: created at open when the driver is there, destroyed at close.
bool CreateSmpuEventWindow();
void DestroySmpuEventWindow();
// The handler of message 0x7FFF.
void SmpuHandleEvent();
// True when no posted event waits and the handler is not running.
bool SmpuEventsIdle();

}  // namespace taktor::engine

// The callbacks RSSCALLBACKMAN, TAKTORSMPUTIMERSERV and GETSMPUEVENTWNDPROC are declared in the
// public header (taktor/taktor_ex.h, included through engine_state.h).
