// The reset and release messages sent at once to the open devices: stop, pause and resume.
// Runs on the application's thread while the timer delivers nothing (stopped, or paused with
// the state set before the call); it blocks the caller until every buffer has been sent.
#include "engine/sequencer/reset.h"

#include <memory>
#include <new>

#include "engine/engine_state.h"
#include "engine/sequencer/reset_channel_items.h"
#include "platform/clock.h"

namespace taktor::engine {
namespace {

using reset_detail::PortWants;

constexpr uint16_t kBufferSize = 1024;
// A message is only added when it leaves at least one byte of the buffer free.
constexpr uint16_t kBufferLimit = kBufferSize - 1;
// Above this count a note-off (possibly with its status byte) first flushes the buffer.
constexpr uint16_t kNoteOffFlushAbove = 1020;
// The instrument needs this long after a GM System On or a GS reset.
constexpr uint32_t kResetPauseMs = 300;

// Collects one port's messages in the buffer and sends them whenever it is about to overflow.
class ImmediateSender {
 public:
  ImmediateSender(uint16_t device, platform::MidiHeader* header, uint8_t* buffer)
      : device_(device), header_(header), buffer_(buffer) {}

  void Message(const uint8_t* bytes, uint16_t n) {
    if (count_ + n > kBufferLimit) {
      Send();
    }
    Put(bytes, n);
  }
  void NoteOff(uint8_t status, uint8_t key, uint8_t velocity) {
    if (count_ > kNoteOffFlushAbove) {
      Send();
      runningStatus_ = -1;  // a new buffer starts with the status byte again
    }
    if (runningStatus_ != status) {
      Put(&status, 1);
      runningStatus_ = status;
    }
    const uint8_t pair[] = {key, velocity};
    Put(pair, 2);
  }
  void EndNoteOffRun() { runningStatus_ = -1; }

  // GM System On and the GS reset: an exclusive message that follows one of them goes out only
  // after the instrument has had its pause.
  void ResetMessage(const uint8_t* bytes, uint16_t n) {
    if (count_ + n > kBufferLimit || waitPending_) {
      const bool wait = waitPending_;
      Send();
      if (wait) {
        platform::CurrentClock().SleepMs(kResetPauseMs);
      }
    }
    Put(bytes, n);
    waitPending_ = true;
  }

  // The end of the port: what is left goes out, then the pending pause.
  void Finish() {
    Send();
    if (waitPending_) {
      platform::CurrentClock().SleepMs(kResetPauseMs);
      waitPending_ = false;
    }
  }

 private:
  void Put(const uint8_t* bytes, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
      buffer_[count_++] = bytes[i];
    }
  }
  void Send() {
    if (count_ > 0) {
      SendLongMessage(device_, header_, buffer_, count_);
      count_ = 0;
    }
  }

  uint16_t device_;
  platform::MidiHeader* header_;
  uint8_t* buffer_;
  uint16_t count_ = 0;
  int16_t runningStatus_ = -1;
  bool waitPending_ = false;
};

}  // namespace

ResetPorts OpenResetPorts() {
  const uint16_t a = g_engine.midiOutHandle[0];
  const uint16_t b = g_engine.midiOutHandle[1];
  ResetPorts ports;
  ports.hasDevice[0] = a != 0;
  ports.hasDevice[1] = b != 0;
  ports.bSharesA = b != 0 && b == a;
  return ports;
}

int16_t ResetNow(uint32_t items, int16_t value) {
  // Allocated per call: this runs on the application's thread only, never on the timer's.
  std::unique_ptr<platform::MidiHeader> header(new (std::nothrow) platform::MidiHeader());
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBufferSize]());
  if (!header || !buffer) {
    return ERR_LOCK_FAILED;
  }
  const ResetPorts ports = OpenResetPorts();
  for (int port = 0; port < 2; ++port) {
    if (!ports.Takes(port)) {
      continue;
    }
    ImmediateSender sender(g_engine.midiOutHandle[port], header.get(), buffer.get());
    reset_detail::WriteChannelItems(sender, port, items, value);
    if ((items & RESET_SYSTEM) != 0) {
      sender.Message(reset_detail::kSystemReset, sizeof(reset_detail::kSystemReset));
    }
    if ((items & RESET_ITEM_GM) != 0 && PortWants(port, RESET_ITEM_GM)) {
      sender.ResetMessage(reset_detail::kGmSystemOn, sizeof(reset_detail::kGmSystemOn));
    }
    if ((items & RESET_ITEM_GS) != 0 && PortWants(port, RESET_ITEM_GS)) {
      sender.ResetMessage(reset_detail::kGsReset, sizeof(reset_detail::kGsReset));
    }
    sender.Finish();
  }
  return 0;
}

}  // namespace taktor::engine
