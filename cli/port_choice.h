// Which devices logical ports A and B play on, and which reset messages each gets: from the
// command line, else the player's own mapping from its settings ([OutPort] in Taktor.ini), else
// the MIDI Mapper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "taktor/taktor_ex.h"

namespace taktor::cli {

struct PortRequest {
  std::string device[2];   // name or id from --port-a / --port-b; "" = from the settings
  uint32_t resetMask = 0;  // --gs, --gm, --all-controllers
  bool resetMaskGiven = false;
};

struct PortChoice {
  int16_t id[2] = {DEVICE_ID_MAPPER, DEVICE_ID_MAPPER};
  std::string name[2];
  uint32_t resetMask[2] = {};
  // Per port: the device the settings name that is not there, and what plays instead; "" when
  // none.
  std::string missing[2];
};

// The engine's device list (empty when it cannot be read).
std::vector<TaktorDeviceRecord> EngineDevices(uint16_t client);

// Resolves the request against `devices`.
// - A port given on the command line names a device by its id (decimal, as `devices` lists it)
//   or by its name (exactly, else without regard to case); its reset messages are the flags
//   given, else the device's own choice in the settings.
// - A port not given maps as the player maps it: the device whose name equals the port's name in
//   the settings exactly (the last of equal names), else the MIDI Mapper; its reset messages are
//   the flags given, else those the settings hold for the port's name.
// False, with `error` naming the valid devices, when a device given on the command line is not in
// the list.
bool ChoosePorts(const PortRequest& request, const std::vector<TaktorDeviceRecord>& devices,
                 PortChoice* choice, std::string* error);

// "  <id>\t<name>" lines of the devices, for messages.
std::string DeviceListText(const std::vector<TaktorDeviceRecord>& devices);

}  // namespace taktor::cli
