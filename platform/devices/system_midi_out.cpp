// Placeholder device system with no devices, until the real outputs are in place.
#include "platform/midi_out.h"

namespace taktor::platform {
namespace {
class NoDevices : public MidiOutSystem {
 public:
  uint16_t NumDevs() override { return 0; }
  uint16_t GetDevCaps(int32_t, MidiOutCaps*) override { return MMSYSERR_BADDEVICEID; }
  uint16_t Open(uint16_t*, int32_t) override { return MMSYSERR_BADDEVICEID; }
  uint16_t Close(uint16_t) override { return MMSYSERR_INVALHANDLE; }
  uint16_t PrepareHeader(uint16_t, MidiHeader*) override { return MMSYSERR_INVALHANDLE; }
  uint16_t LongMsg(uint16_t, MidiHeader*) override { return MMSYSERR_INVALHANDLE; }
  uint16_t UnprepareHeader(uint16_t, MidiHeader*) override { return MMSYSERR_INVALHANDLE; }
};
}  // namespace

MidiOutSystem& SystemMidiOut() {
  static NoDevices none;
  return none;
}

}  // namespace taktor::platform
