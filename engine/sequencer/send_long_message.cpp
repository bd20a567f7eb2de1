// Sending raw MIDI bytes as one long message. Runs on the application's thread (reset and
// release messages) and on the timer thread (song blocks): it neither allocates nor locks.
#include "engine/sequencer/reset.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/midi_out.h"

namespace taktor::engine {
namespace {

// A device answering "not ready" gets this many LongMsg calls in all before the block is lost.
constexpr int kMaxLongMsgCalls = 100;
// A device that keeps answering "still playing" is given up after about a second, so that a
// broken driver cannot hang playback or a stop.
constexpr int kMaxUnprepareCalls = 1000;

// Which call DeviceCall makes, for the log.
enum DeviceStep : int64_t { kPrepare = 1, kLongMsg = 2, kUnprepare = 3 };

// One call into the device. An exception from the device counts as a device error: the block
// is lost and playback goes on, on whichever thread sends. The reason is recorded without
// formatting (this may be the timer thread) and written later by an ordinary thread.
template <typename Call>
uint16_t DeviceCall(uint16_t device, DeviceStep step, Call&& call) noexcept {
  try {
    return call();
  } catch (...) {
    platform::LogFromRealtime(platform::LogLevel::kError,
                              "MIDI output: a device call threw, its block is lost (device, step)",
                              device, step);
    return platform::MMSYSERR_ERROR;
  }
}

}  // namespace

void SendLongMessage(uint16_t device, platform::MidiHeader* header, const uint8_t* bytes,
                     uint32_t n) {
  if (header == nullptr) {
    return;
  }
  platform::MidiOutSystem& midi = platform::CurrentMidiOut();
  header->data = bytes;
  header->length = n;
  if (DeviceCall(device, kPrepare, [&] { return midi.PrepareHeader(device, header); }) !=
      platform::MIDI_OK) {
    return;  // device errors are ignored: the block is skipped, playback goes on
  }
  for (int call = 0; call < kMaxLongMsgCalls; ++call) {
    if (DeviceCall(device, kLongMsg, [&] { return midi.LongMsg(device, header); }) !=
        platform::MIDIERR_NOTREADY) {
      break;
    }
  }
  // The caller reuses the bytes at once, so wait until the device has let go of them.
  for (int call = 1;
       DeviceCall(device, kUnprepare, [&] { return midi.UnprepareHeader(device, header); }) ==
       platform::MIDIERR_STILLPLAYING;
       ++call) {
    if (call >= kMaxUnprepareCalls) {
      break;
    }
    platform::CurrentClock().SleepMs(1);
  }
}

}  // namespace taktor::engine
