// The devices behind the system's MIDI output list. Each device opens sessions; a session takes
// complete MIDI messages (the handle layer splits the engine's blocks first), from one thread
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace taktor::platform {

enum class DeviceKind {
  kPort,          // an ALSA sequencer or JACK port of a program (a synth, a monitor, a bridge)
  kHardwarePort,  // an ALSA sequencer port of a hardware device (its port type says so)
  kPhysicalPort,  // a JACK port flagged physical: a device behind the server
  kThroughPort,   // ALSA's "Midi Through": a port, but no instrument behind it
  kSynth,         // the built-in synth
  kRecorder,      // the MIDI Recorder
  kDriverPort,    // a port a loaded driver library adds (the S-MPU's outputs)
};

class OutputSession {
 public:
  virtual ~OutputSession() = default;
  // One complete message. Called by one thread at a time per session; must not block for long.
  // Failures are quiet: a lost device simply hears nothing.
  virtual void Send(const uint8_t* msg, size_t n) = 0;
  // The same message, with the clock time (CurrentClock().NowUs()) at which the engine handed
  // it over. Messages reach the session a little after that, from the handle layer's delivery
  // thread; a session that records or schedules by time uses this one.
  virtual void SendAt(const uint8_t* msg, size_t n, uint64_t stampUs) {
    (void)stampUs;
    Send(msg, n);
  }

  // A session that takes the engine's blocks itself, straight from the timer thread, answers
  // true; the handle layer then calls Queue instead of running a delivery thread for it, and
  // closes it by destroying it.
  virtual bool QueuesBlocks() const { return false; }
  // A session that only keeps messages by their stamps (the MIDI Recorder) takes them in
  // batches: the handle layer's delivery thread then wakes every this many milliseconds, or
  // when its queue is half full, rather than for every block. 0: at once.
  virtual uint32_t BatchMs() const { return 0; }
  // Called on the timer thread: must neither lock, allocate nor wait. Takes a block of MIDI bytes
  // (running status allowed) handed over at `stampUs`, or due at `stampUs` when the session
  // schedules (below); MIDI_OK, or MIDIERR_NOTREADY while it has no room.
  virtual uint16_t Queue(const uint8_t* bytes, uint32_t n, uint64_t stampUs) {
    (void)bytes;
    (void)n;
    (void)stampUs;
    return 0;
  }
  // A session that writes each block a fixed latency after its stamp answers true: it is given
  // the time the block was due at, where the engine knows it, so that a timer that wakes late
  // costs nothing as long as the latency covers it.
  virtual bool Schedules() const { return false; }
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual const std::string& Name() const = 0;
  virtual DeviceKind Kind() const = 0;
  // Opens a session; MIDI_OK and `*session` set, or an MMSYSERR_* code. Never throws.
  virtual uint16_t Open(std::unique_ptr<OutputSession>* session) = 0;
};

}  // namespace taktor::platform
