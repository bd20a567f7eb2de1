// Which devices logical ports A and B play on, and which reset messages each gets: from the
// command line, else from the player's settings ([OutPort] in Taktor.ini), else the MIDI Mapper.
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
};

// The engine's device list (empty when it cannot be read).
std::vector<TaktorDeviceRecord> EngineDevices(uint16_t client);

// Resolves the request against `devices`; false with `error` set when a device given on the
// command line is not in the list.
bool ChoosePorts(const PortRequest& request, const std::vector<TaktorDeviceRecord>& devices,
                 PortChoice* choice, std::string* error);

}  // namespace taktor::cli
