// An open output as the handle layer keeps it: the device's session behind a byte ring and a
// delivery thread of its own. The engine's timer thread only copies its block into the ring
// and, when the delivery thread sleeps, wakes it; the delivery thread splits the blocks into
// messages and sends them to the session in the order they were queued. So whatever a device
// does to send (FluidSynth's mutex, the recorder's memory, an ALSA exclusive) happens off the
// timer thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/midi/message_ring.h"
#include "platform/midi/midi_splitter.h"
#include "platform/midi/output_device.h"
#include "platform/wake_signal.h"

namespace taktor::platform {

class QueuedOutput {
 public:
  static constexpr size_t kDefaultRingBytes = 64 * 1024;
  // How long Close goes on delivering what is queued before it drops the rest.
  static constexpr uint32_t kDrainBoundMs = 1000;

  // Starts the delivery thread. `session` must not be null.
  explicit QueuedOutput(std::unique_ptr<OutputSession> session,
                        size_t ringBytes = kDefaultRingBytes);
  // Closes, if Close was not called.
  ~QueuedOutput();
  QueuedOutput(const QueuedOutput&) = delete;
  QueuedOutput& operator=(const QueuedOutput&) = delete;

  // Producer side, one thread at a time: copies `n` bytes, stamped `stampUs`, for delivery.
  // MIDI_OK; MIDIERR_NOTREADY while the ring lacks room; MMSYSERR_ERROR for a block longer
  // than the ring could ever hold. Neither allocates nor locks.
  uint16_t Queue(const uint8_t* bytes, uint32_t n, uint64_t stampUs);

  // Delivers what is queued (for at most kDrainBoundMs), stops the delivery thread, then
  // closes the session. No Queue call may run meanwhile or after.
  void Close();

 private:
  void Deliver();
  // Sends every queued record; false if it stopped because the drain bound passed.
  bool DeliverQueued();
  bool PastDrainBound() const;

  std::unique_ptr<OutputSession> session_;
  MessageRing ring_;
  WakeSignal signal_;
  MidiSplitter splitter_;  // delivery thread only
  uint64_t stampUs_ = 0;   // stamp of the record being split; delivery thread only
  uint32_t batchMs_;       // the session's BatchMs
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> drainDeadlineNs_{0};  // steady clock; set before stop_
  std::thread thread_;
};

}  // namespace taktor::platform
