// The services currently in force: the system's own unless a test installed a double.
#include <atomic>

#include "platform/clock.h"
#include "platform/midi_out.h"
#include "platform/timer.h"

namespace taktor::platform {
namespace {
// Null means that no double is installed; the Current functions then fall back to the system's
// service.
std::atomic<Clock*> g_clock{nullptr};
std::atomic<TimerService*> g_timer{nullptr};
std::atomic<MidiOutSystem*> g_midiOut{nullptr};
}  // namespace

Clock& CurrentClock() {
  // Loaded once, so the null test and the dereference use the same pointer even when SetClock runs
  // in between.
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : SystemClock();
}
void SetClock(Clock* clock) {
  g_clock.store(clock, std::memory_order_release);
}

TimerService& CurrentTimer() {
  TimerService* t = g_timer.load(std::memory_order_acquire);
  return t ? *t : SystemTimer();
}
void SetTimer(TimerService* timer) {
  // Pairs with the acquire load in CurrentTimer: a thread that sees the pointer also sees the
  // object as it was before installation.
  g_timer.store(timer, std::memory_order_release);
}

MidiOutSystem& CurrentMidiOut() {
  MidiOutSystem* m = g_midiOut.load(std::memory_order_acquire);
  return m ? *m : SystemMidiOut();
}
void SetMidiOut(MidiOutSystem* system) {
  g_midiOut.store(system, std::memory_order_release);
}

}  // namespace taktor::platform
