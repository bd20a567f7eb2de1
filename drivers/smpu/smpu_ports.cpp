// While the library is loaded its two outputs are listed among the platform's MIDI devices as
// "S-MPU MIDI Out A Port" and "S-MPU MIDI Out B Port", so that a player choosing them by name
// plays on the S-MPU's sequencer.
#include "platform/midi/driver/driver_ports.h"

namespace rdsmpu {
namespace {

constexpr const char* kPortNames[2] = {"S-MPU MIDI Out A Port", "S-MPU MIDI Out B Port"};

struct Ports {
  Ports() {
    for (const char* name : kPortNames) {
      taktor::platform::AddDriverPort(name);
    }
  }
  ~Ports() {
    for (const char* name : kPortNames) {
      taktor::platform::RemoveDriverPort(name);
    }
  }
};

const Ports g_ports;

}  // namespace
}  // namespace rdsmpu
