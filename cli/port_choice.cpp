#include "cli/port_choice.h"

#include <strings.h>

#include "cli/arg_parse.h"
#include "player/player_state.h"
#include "player/shell/player_settings.h"

namespace taktor::cli {
namespace {

const TaktorDeviceRecord* FindByName(const std::vector<TaktorDeviceRecord>& devices,
                                     const std::string& name) {
  for (const TaktorDeviceRecord& r : devices) {
    if (strcasecmp(r.name, name.c_str()) == 0) {
      return &r;
    }
  }
  return nullptr;
}

const TaktorDeviceRecord* FindById(const std::vector<TaktorDeviceRecord>& devices, long id) {
  for (const TaktorDeviceRecord& r : devices) {
    if (r.id == id) {
      return &r;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<TaktorDeviceRecord> EngineDevices(uint16_t client) {
  std::vector<TaktorDeviceRecord> records;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int16_t count = 0;
    if (TaktorOutGetNumDevs(client, &count) != 0 || count <= 0) {
      return {};
    }
    records.assign(count, TaktorDeviceRecord{});
    int16_t r = TaktorOutGetDevCaps(client, records.data(),
                                    static_cast<uint16_t>(records.size() * sizeof(records[0])));
    if (r == 0) {
      return records;
    }
    if (r != ERR_BAD_PARAMETER) {
      break;  // only a list that changed between the two queries is worth a second try
    }
  }
  return {};
}

bool ChoosePorts(const PortRequest& request, const std::vector<TaktorDeviceRecord>& devices,
                 PortChoice* choice, std::string* error) {
  player::PlayerSettings settings;
  player::ReadSettings(settings, player::Rect{0, 0, 1920, 1080});
  for (int p = 0; p < 2; ++p) {
    const std::string& wanted = request.device[p];
    const TaktorDeviceRecord* record = nullptr;
    bool fromSettings = wanted.empty();
    if (fromSettings) {
      record = FindByName(devices, settings.portName[p]);
    } else if (auto id = ParseWholeInt(wanted)) {
      record = FindById(devices, *id);
    } else {
      record = FindByName(devices, wanted);
    }
    if (!record && !fromSettings) {
      *error = "no output device '" + wanted + "' (see taktor-cli devices)";
      return false;
    }
    if (record) {
      choice->id[p] = record->id;
      choice->name[p] = record->name;
    } else {
      // A device named in the settings that is not there now: the mapper stands in.
      const TaktorDeviceRecord* mapper = FindById(devices, DEVICE_ID_MAPPER);
      choice->id[p] = DEVICE_ID_MAPPER;
      choice->name[p] = mapper ? mapper->name : "MIDI Mapper";
    }
    if (request.resetMaskGiven) {
      choice->resetMask[p] = request.resetMask;
    } else if (fromSettings && record) {
      choice->resetMask[p] = settings.portResetFlags[p];
    } else {
      player::ReadPortResetFlags(choice->name[p].c_str(), &choice->resetMask[p]);
    }
  }
  return true;
}

}  // namespace taktor::cli
