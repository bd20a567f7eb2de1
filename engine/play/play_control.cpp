// Play, pause and stop on either path once the exports have checked their arguments: the MME
// path here, the S-MPU path through its own play control. Runs on the application's thread, beside
// the timer thread of the timer service.
//
// Orderings that keep the timer callback off a half-stopped engine:
// - stop clears the interpreter's masks and sets "stopped" first, then kills the timer event
//   (which waits for a running callback to leave) and waits for the busy flags, and only then
//   sends the release messages and closes the devices;
// - pause sets "paused" first and waits until no callback is delivering or refilling before it
//   touches the note counts and the devices;
// - a callback takes its busy flag and then reads the state again, so it either sees the new
//   state or is seen busy.
#include "engine/play/play_control.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/sequencer/channel_view.h"
#include "engine/sequencer/fill_lead.h"
#include "engine/sequencer/interpreter.h"
#include "engine/sequencer/output_ring.h"
#include "engine/sequencer/play_start.h"
#include "engine/sequencer/play_timer.h"
#include "engine/sequencer/reset.h"
#include "engine/sequencer/silent_run.h"
#include "engine/smpu/smpu_path.h"
#include "engine/song/song_loader.h"
#include "engine/song/song_prepare.h"
#include "platform/clock.h"
#include "platform/midi_out.h"
#include "platform/timer.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

// Play start runs the interpreter this many instants ahead before the timer starts, or the fill
// lead's time when that comes first.
constexpr int kPreFillInstants = 1000;

// Returns once no timer callback is delivering or refilling.
void WaitForCallbacksToLeave() {
  while (g_engine.serviceBusy.load() || g_engine.refillBusy.load()) {
    platform::CurrentClock().SleepMs(1);
  }
}

void CloseDevices() {
  platform::MidiOutSystem& midi = platform::CurrentMidiOut();
  const uint16_t a = g_engine.midiOutHandle[0];
  const uint16_t b = g_engine.midiOutHandle[1];
  if (a != 0) {
    midi.Close(a);
  }
  if (b != 0 && b != a) {
    midi.Close(b);
  }
  g_engine.midiOutHandle[0] = 0;
  g_engine.midiOutHandle[1] = 0;
}

// Opens the devices of ports A and B; one device serves both when only one port is given or
// both name the same device. The device's error is returned unchanged, with nothing left open.
int16_t OpenDevices(int16_t count) {
  platform::MidiOutSystem& midi = platform::CurrentMidiOut();
  uint16_t first = 0;
  uint16_t result = midi.Open(&first, g_engine.portIds[0]);
  if (result != platform::MIDI_OK) {
    return static_cast<int16_t>(result);
  }
  g_engine.midiOutHandle[0] = first;
  if (count < 2 || g_engine.portIds[1] == g_engine.portIds[0]) {
    g_engine.midiOutHandle[1] = first;
    return 0;
  }
  uint16_t second = 0;
  result = midi.Open(&second, g_engine.portIds[1]);
  if (result != platform::MIDI_OK) {
    midi.Close(first);
    g_engine.midiOutHandle[0] = 0;
    return static_cast<int16_t>(result);
  }
  g_engine.midiOutHandle[1] = second;
  return 0;
}

// The play start's pre-roll and the song's first instants written into the rings.
void WriteMmeStart(uint32_t startTick) {
  PlayStart start;
  start.ports = OpenResetPorts();
  start.controlFiles = g_engine.controlFiles;
  start.startTick = startTick;
  start.channelsAtDelivery = true;
  StartPlay(start);
  for (int i = 0; i < kPreFillInstants && !FilledFarEnoughAhead() && FillStep() != 0; ++i) {
  }
}

// The time and ticks read from the point a play was moved to, before the timer takes over.
void ReadFromThePoint() {
  const StartPoint& point = g_engine.startPoint;
  g_engine.elapsedMs.store(point.set ? point.elapsedMs : 0);
  g_engine.playedTicks.store(point.set ? point.step : 0);
}

// A move to a measure reads that measure at once: its first tick's instant, which ends the
// measure before, is still to play.
void ShowMeasureAsked(SongPosition position, int16_t found) {
  if (found == 0 && position.unit == PositionUnit::kMeasure && position.value > 1) {
    g_engine.currentMeasure.store(
        static_cast<uint16_t>(std::min<uint32_t>(position.value, 0xFFFF)));
  }
}

}  // namespace

void StopPlayback() {
  if (g_engine.smpuActive != 0) {
    SmpuStop();
    return;
  }
  g_engine.liveTrackMask.store(0);
  g_engine.workTrackMask.store(0);
  g_engine.playState.store(PLAY_STOPPED);
  KillTimer();
  // A callback that killed its own timer (song without playable tracks) may still be busy.
  WaitForCallbacksToLeave();
  if (g_engine.midiOutHandle[0] != 0 || g_engine.midiOutHandle[1] != 0) {
    ResetNow(RESET_STOP, 0);
    g_engine.channelView.changed = true;
    PublishChannelView();  // the notes released
  }
  CloseDevices();
  ReleaseTimerPeriod();
}

void WaitUntilStopped() {
  while (g_engine.playState.load() != PLAY_STOPPED) {
    platform::CurrentClock().SleepMs(1);
  }
}

int16_t StartMmePlayback() {
  WriteMmeStart(g_engine.startTick);
  platform::TimerService& timer = platform::CurrentTimer();
  if (g_engine.timerPeriodActive == 0 && timer.BeginPeriod(g_engine.mmeTimerInterval)) {
    g_engine.timerPeriodActive = g_engine.mmeTimerInterval;
  }
  g_engine.playState.store(PLAY_RUNNING);
  const uint16_t id = timer.SetEvent(g_engine.mmeTimerInterval, &TAKTORTIMERSERV, nullptr);
  g_engine.timerId.store(id);
  if (id == 0) {
    g_engine.playState.store(PLAY_STOPPED);
    ReleaseTimerPeriod();
    return ERR_TIMER;  // the devices stay open until the next stop
  }
  return 0;
}

int16_t PlayControlPlay(bool smpuPorts, int16_t count) {
  LockTracks();
  const bool resumable = g_engine.playState.load() == PLAY_PAUSED && g_engine.pauseResumable;
  g_engine.pauseResumable = false;
  if (resumable && g_engine.smpuActive != 0 && g_engine.smpu.handle.load() >= 0) {
    return StartSmpuPlayback();  // resumes where the driver's sequencer stopped
  }
  if (resumable && g_engine.timerId.load() != 0) {
    // Resume: the timer kept running idle; the volumes come back and delivery goes on.
    ResetNow(RESET_CC_VOLUME, kRememberedValue);
    g_engine.resumeReading.store(true);
    g_engine.playState.store(PLAY_RUNNING);
    platform::CurrentTimer().WakeNow(g_engine.timerId.load());
    return 0;
  }
  // A song that played to its end leaves its timer and devices behind, though stopped.
  if (g_engine.playState.load() != PLAY_STOPPED || g_engine.timerId.load() != 0 ||
      g_engine.midiOutHandle[0] != 0 || g_engine.smpu.handle.load() >= 0) {
    StopPlayback();
    WaitUntilStopped();
  }
  if (smpuPorts) {
    ApplyPlayOptions();
    g_engine.smpuActive = 1;
    return StartSmpuPlayback(g_engine.startTick);
  }
  g_engine.smpuActive = 0;
  const int16_t opened = OpenDevices(count);
  if (opened != 0) {
    return opened;
  }
  return StartMmePlayback();
}

int16_t PlayControlPause() {
  LockTracks();
  // Stopped, also after the song played to its end with its timer and devices still there:
  // only the state changes, and the next play starts afresh. So does a second pause of that.
  const int16_t before = g_engine.playState.exchange(PLAY_PAUSED);
  if (before == PLAY_STOPPED || (before == PLAY_PAUSED && !g_engine.pauseResumable)) {
    if (before == PLAY_STOPPED) {
      g_engine.elapsedMs.store(0);
      g_engine.playedTicks.store(0);
    }
    g_engine.pauseResumable = false;
    return 0;
  }
  g_engine.pauseResumable = true;
  if (g_engine.smpuActive != 0) {
    SmpuPause();
    return 0;
  }
  // The timer may be asleep until the next record falls due; woken, it takes the pause's start
  // as its last reading at once, so that no part of a short pause counts as played, and then
  // sleeps until the resume wakes it.
  platform::CurrentTimer().WakeNow(g_engine.timerId.load());
  WaitForCallbacksToLeave();
  ResetNow(RESET_CC_VOLUME | RESET_NOTE_OFFS, 0);
  g_engine.channelView.changed = true;
  PublishChannelView();  // the notes released
  return 0;
}

int16_t PlayControlSetStart(SongPosition position) {
  LockTracks();
  const int16_t state = g_engine.playState.load();
  if (state == PLAY_RUNNING || (state == PLAY_PAUSED && g_engine.pauseResumable)) {
    return ERR_BAD_PARAMETER;  // the interpreter is in use: the caller seeks instead
  }
  // A song that played to its end leaves its timer behind; the search needs the song alone.
  KillTimer();
  WaitForCallbacksToLeave();
  uint32_t tick = 0;
  if (!FindSongTick(position, tick)) {
    return ERR_OUT_OF_RANGE;
  }
  g_engine.startTick = tick;
  return 0;
}

int16_t PlayControlSeek(SongPosition position) {
  LockTracks();
  const int16_t state = g_engine.playState.load();
  if (state == PLAY_STOPPED || (state == PLAY_PAUSED && !g_engine.pauseResumable)) {
    return PlayControlSetStart(position);
  }
  // The place the play has reached, should the position lie beyond the song.
  const uint32_t reached = g_engine.playedTicks.load();
  if (g_engine.smpuActive != 0) {
    // The driver's sequence starts again from the point.
    SmpuStop();
    uint32_t tick = reached;
    const int16_t found = FindSongTick(position, tick) ? 0 : ERR_OUT_OF_RANGE;
    ApplyPlayOptions();
    g_engine.smpuActive = 1;
    const int16_t started = StartSmpuPlayback(found == 0 ? tick : reached);
    if (started != 0) {
      return started;
    }
    ReadFromThePoint();
    ShowMeasureAsked(position, found);
    return state == PLAY_PAUSED ? PlayControlPause() : found;
  }
  // The timer goes (its callback has left once KillEvent returns), the devices stay open.
  g_engine.playState.store(PLAY_PAUSED);
  KillTimer();
  WaitForCallbacksToLeave();
  if (state == PLAY_RUNNING) {
    ResetNow(RESET_NOTE_OFFS, 0);
  }
  uint32_t tick = reached;
  const int16_t found = FindSongTick(position, tick) ? 0 : ERR_OUT_OF_RANGE;
  WriteMmeStart(found == 0 ? tick : reached);
  ReadFromThePoint();
  ShowMeasureAsked(position, found);
  // The new timer's first running call counts afresh from the point, also after a resume.
  g_engine.playRestart.store(true);
  g_engine.playState.store(state);
  const uint16_t id =
      platform::CurrentTimer().SetEvent(g_engine.mmeTimerInterval, &TAKTORTIMERSERV, nullptr);
  g_engine.timerId.store(id);
  if (id == 0) {
    g_engine.playState.store(PLAY_STOPPED);
    return ERR_TIMER;
  }
  return found;
}

int16_t PlayControlStop(int16_t wait) {
  LockTracks();
  StopPlayback();
  if (wait != 0) {
    WaitUntilStopped();
  }
  ReleaseTimerPeriod();
  g_engine.smpuActive = 0;
  return 0;
}

}  // namespace taktor::engine
