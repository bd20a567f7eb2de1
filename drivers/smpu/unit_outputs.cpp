// The unit's outputs on the platform's devices, and the driver's settings file.
#include "unit_outputs.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/midi/handles/midi_mapper.h"
#include "platform/midi_out.h"
#include "platform/profile.h"

namespace rdsmpu {
namespace {

constexpr const char* kSettingsFile = "rdSMPU.ini";
constexpr const char* kSection = "SMPU";
constexpr const char* kOwnPortPrefix = "S-MPU MIDI Out";

// Compares only the prefix's 14 characters, ignoring case, so "s-mpu midi out b port" matches as
// well as port A's name.
bool IsOwnPort(const char* name) {
  return strncasecmp(name, kOwnPortPrefix, std::strlen(kOwnPortPrefix)) == 0;
}

}  // namespace

// An own port named in the settings is treated like an empty name: opening it would send the
// unit's output back into this driver.
int32_t ConfiguredDevice(int output) {
  char name[64] = {};
  taktor::platform::GetPrivateProfileString(kSection, output == 0 ? "OutA" : "OutB", "", name,
                                            sizeof name, kSettingsFile);
  if (name[0] == '\0' || strcasecmp(name, taktor::platform::kMidiMapperName) == 0 ||
      IsOwnPort(name)) {
    return taktor::platform::kMidiMapperId;
  }
  taktor::platform::MidiOutSystem& midi = taktor::platform::CurrentMidiOut();
  const uint16_t count = midi.NumDevs();
  // The whole name must match, ignoring case; when two devices share a name, the lower id wins.
  for (uint16_t id = 0; id < count; ++id) {
    taktor::platform::MidiOutCaps caps{};
    if (midi.GetDevCaps(id, &caps) == taktor::platform::MIDI_OK) {
      // The comparison below needs a terminated string, even if the name fills its array.
      caps.productName[sizeof caps.productName - 1] = '\0';
      if (strcasecmp(caps.productName, name) == 0) {
        return id;
      }
    }
  }
  taktor::platform::Log(taktor::platform::LogLevel::kWarning,
                        "S-MPU: no MIDI output named \"%s\"; output %c plays on the MIDI Mapper",
                        name, output == 0 ? 'A' : 'B');
  return taktor::platform::kMidiMapperId;
}

int ConfiguredUnits() {
  const int32_t units = taktor::platform::GetPrivateProfileInt(kSection, "Units", 1, kSettingsFile);
  // Clamps to 0..2: -1 gives 0, 5 gives 2, and a missing key gives 1.
  return units <= 0 ? 0 : (units >= 2 ? 2 : 1);
}

void UnitOutputs::Open() {
  // A repeated call keeps the ids and any open handles; the settings are read again only after
  // Close().
  if (ready_) {
    return;
  }
  ready_ = true;
  tried_[0] = tried_[1] = false;
  ids_[0] = ConfiguredDevice(0);
  ids_[1] = ConfiguredDevice(1);
  if (ids_[0] == taktor::platform::kMidiMapperId || ids_[1] == taktor::platform::kMidiMapperId) {
    // The mapper must not lead back to this driver's own ports.
    const std::string target = taktor::platform::MapperTargetName();
    if (IsOwnPort(target.c_str())) {
      taktor::platform::Log(taktor::platform::LogLevel::kWarning,
                            "S-MPU: the MIDI Mapper leads to the S-MPU itself; not used");
    }
  }
}

void UnitOutputs::OpenOutput(int output) {
  // Set before the attempt, so that a device that refuses is tried once and not again with every
  // message; Open() after a Close() allows another try.
  tried_[output] = true;
  const int other = 1 - output;
  // With both ids -1 and A already open, B takes A's handle. If A's open failed, its handle is 0
  // and B makes its own attempt.
  if (ids_[output] == ids_[other] && handle_[other] != 0) {
    handle_[output] = handle_[other];
    return;
  }
  uint16_t handle = 0;
  const uint16_t result = taktor::platform::CurrentMidiOut().Open(&handle, ids_[output]);
  if (result != taktor::platform::MIDI_OK) {
    taktor::platform::Log(taktor::platform::LogLevel::kWarning,
                          "S-MPU: output %c could not be opened (%u)", output == 0 ? 'A' : 'B',
                          static_cast<unsigned>(result));
    return;
  }
  handle_[output] = handle;
}

void UnitOutputs::Close() {
  taktor::platform::MidiOutSystem& midi = taktor::platform::CurrentMidiOut();
  if (handle_[0] != 0) {
    midi.Close(handle_[0]);
  }
  // A shared handle is closed once, through output 0.
  if (handle_[1] != 0 && handle_[1] != handle_[0]) {
    midi.Close(handle_[1]);
  }
  // Zeroed handles let the destructor call this again without closing twice, and with ready_ false
  // Send() opens nothing.
  handle_[0] = handle_[1] = 0;
  ready_ = false;
}

void UnitOutputs::Send(int output, const uint8_t* bytes, size_t n, uint64_t dueUs) {
  output &= 1;
  // An empty message does not open the device.
  if (ready_ && handle_[output] == 0 && !tried_[output] && n > 0) {
    OpenOutput(output);
  }
  const uint16_t handle = handle_[output];
  if (handle == 0 || n == 0) {
    return;
  }
  taktor::platform::MidiOutSystem& midi = taktor::platform::CurrentMidiOut();
  taktor::platform::MidiHeader header;
  header.data = bytes;
  header.length = static_cast<uint32_t>(n);
  header.dueUs = dueUs;
  // A header that was prepared is unprepared whatever LongMsg returns.
  if (midi.PrepareHeader(handle, &header) != taktor::platform::MIDI_OK) {
    return;
  }
  midi.LongMsg(handle, &header);
  midi.UnprepareHeader(handle, &header);
}

}  // namespace rdsmpu
