#include "cli/port_choice.h"

#include <strings.h>

#include <charconv>
#include <cstring>

#include "player/core/player_state.h"
#include "player/core/settings/player_settings.h"

namespace taktor::cli {
namespace {

// The name of a record, which fills its 32 bytes only up to a NUL.
std::string RecordName(const TaktorDeviceRecord& r) {
  return std::string(r.name, strnlen(r.name, sizeof r.name));
}

// A device id as `devices` prints it: a whole decimal number, possibly negative; or a
// hexadecimal one after "0x" (the S-MPU's ids are written 0x1000, 0x1001, 0x2000, 0x2001).
bool ParseDeviceId(const std::string& text, long* id) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(begin, end, *id, hex ? 16 : 10);
  return !text.empty() && ec == std::errc() && at == end;
}

// While the engine reaches the S-MPU through its port names (as it does after open), the
// S-MPU's own ids stand for the devices of those names.
const TaktorDeviceRecord* FindSmpuPort(const std::vector<TaktorDeviceRecord>& devices, long id) {
  if (id != DEVICE_ID_SMPU1_A && id != DEVICE_ID_SMPU1_B && id != DEVICE_ID_SMPU2_A &&
      id != DEVICE_ID_SMPU2_B) {
    return nullptr;
  }
  const char* name = (id & 1) == 0 ? "S-MPU MIDI Out A Port" : "S-MPU MIDI Out B Port";
  for (const TaktorDeviceRecord& r : devices) {
    if (strcasecmp(RecordName(r).c_str(), name) == 0) {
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

// The device a name given by the user means: the exact name first, then the name in any case.
const TaktorDeviceRecord* FindByUserName(const std::vector<TaktorDeviceRecord>& devices,
                                         const std::string& name) {
  for (const TaktorDeviceRecord& r : devices) {
    if (RecordName(r) == name) {
      return &r;
    }
  }
  for (const TaktorDeviceRecord& r : devices) {
    if (strcasecmp(RecordName(r).c_str(), name.c_str()) == 0) {
      return &r;
    }
  }
  return nullptr;
}

// The player's own lookup of a port name from its settings: exact comparison, the last equal
// name wins, no match is the MIDI Mapper.
int16_t ResolveSettingsPort(const std::vector<TaktorDeviceRecord>& devices, const char* portName) {
  int16_t id = DEVICE_ID_MAPPER;
  for (const TaktorDeviceRecord& r : devices) {
    if (RecordName(r) == portName) {
      id = r.id;
    }
  }
  return id;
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

std::string DeviceListText(const std::vector<TaktorDeviceRecord>& devices) {
  std::string text;
  for (const TaktorDeviceRecord& r : devices) {
    text += "  " + std::to_string(r.id) + "\t" + RecordName(r) + "\n";
  }
  return text;
}

bool ChoosePorts(const PortRequest& request, const std::vector<TaktorDeviceRecord>& devices,
                 PortChoice* choice, std::string* error) {
  player::PlayerSettings settings;
  player::ReadSettings(settings, player::Rect{0, 0, 1920, 1080});
  for (int p = 0; p < 2; ++p) {
    const std::string& wanted = request.device[p];
    uint32_t deviceResets = 0;
    if (wanted.empty()) {
      choice->id[p] = ResolveSettingsPort(devices, settings.portName[p]);
      deviceResets = settings.portResetFlags[p];
      if (choice->id[p] == DEVICE_ID_MAPPER && settings.portName[p][0] != '\0' &&
          std::string(settings.portName[p]) != "MIDI Mapper") {
        choice->missing[p] = std::string("port ") + (p == 0 ? "A" : "B") + ": device '" +
                             settings.portName[p] +
                             "' of [OutPort] in Taktor.ini is not there; using the MIDI Mapper";
      }
    } else {
      long id = 0;
      const bool isId = ParseDeviceId(wanted, &id);
      const TaktorDeviceRecord* record = isId ? FindById(devices, id) : nullptr;
      if (record == nullptr && isId) {
        record = FindSmpuPort(devices, id);
      }
      if (record == nullptr) {
        record = FindByUserName(devices, wanted);
      }
      if (record == nullptr) {
        *error = "no output device '" + wanted + "' on port " + (p == 0 ? "A" : "B");
        *error += devices.empty() ? " (the engine lists no devices)"
                                  : "; the devices are:\n" + DeviceListText(devices);
        if (!error->empty() && error->back() == '\n') {
          error->pop_back();
        }
        return false;
      }
      choice->id[p] = record->id;
      player::ReadPortResetFlags(RecordName(*record).c_str(), &deviceResets);
    }
    const TaktorDeviceRecord* chosen = FindById(devices, choice->id[p]);
    choice->name[p] = chosen != nullptr ? RecordName(*chosen) : "MIDI Mapper";
    choice->resetMask[p] = request.resetMaskGiven ? request.resetMask : deviceResets;
  }
  return true;
}

}  // namespace taktor::cli
