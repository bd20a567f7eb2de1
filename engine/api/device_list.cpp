// The output device list: the S-MPU ports (when listed under their own ids), the MIDI Mapper and
// the MME devices sorted by name. Called on the client's thread; no exception leaves it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/api/export_guard.h"
#include "engine/api/properties.h"
#include "engine/api/text_compare.h"
#include "engine/engine_state.h"
#include "engine/engine_strings.h"
#include "engine/smpu/smpu_driver.h"
#include "platform/caller_memory.h"
#include "platform/memory_check.h"
#include "platform/midi_out.h"
#include "taktor/taktor_ex.h"

static_assert(sizeof(TaktorDeviceRecord) == 34, "a device record is 34 bytes");

namespace taktor::engine {
namespace {

constexpr size_t kRecordSize = sizeof(TaktorDeviceRecord);

// One look at the system's devices, so that counting and filling agree.
struct DeviceSurvey {
  uint16_t mmeDevices;
  bool mapper;
  platform::MidiOutCaps mapperCaps;
};

DeviceSurvey Survey() {
  DeviceSurvey s{};
  platform::MidiOutSystem& midi = platform::CurrentMidiOut();
  s.mmeDevices = midi.NumDevs();
  s.mapper = midi.GetDevCaps(platform::kMidiMapperId, &s.mapperCaps) == platform::MIDI_OK;
  s.mapperCaps.productName[sizeof s.mapperCaps.productName - 1] = '\0';
  return s;
}

// The S-MPU units found at open that are listed under their own ids: bit 0x1000 unit #1, 0x2000
// unit #2; none while they are reached through their MME port names.
uint16_t ListedSmpuUnits() {
  return g_engine.smpuViaDeviceName != 0 ? 0 : (g_engine.smpuUnits & (DEV_SMPU1 | DEV_SMPU2));
}

uint32_t EntryCount(const DeviceSurvey& s) {
  const uint16_t units = ListedSmpuUnits();
  uint32_t n = s.mmeDevices + (s.mapper ? 1u : 0u);
  n += (units & DEV_SMPU1) != 0 ? 2 : 0;
  n += (units & DEV_SMPU2) != 0 ? 2 : 0;
  return n;
}

void SetRecord(TaktorDeviceRecord& record, int16_t id, const char* name) {
  record.id = id;
  std::memset(record.name, 0, sizeof record.name);
  CopyTextTruncated(record.name, name, sizeof record.name);
}

void SetSmpuRecord(TaktorDeviceRecord& record, int16_t id, uint16_t nameId) {
  char name[32];
  LoadEngineString(nameId, name, sizeof name);
  SetRecord(record, id, name);
}

uint16_t FlagsOf(const DeviceSurvey& s) {
  uint16_t flags = 0;
  if (s.mmeDevices > 0) {
    flags |= DEV_MME;
  }
  if (s.mapper) {
    flags |= DEV_MAPPER;
  }
  // The unit bits tell what was found, whether or not its ports are listed.
  flags |= g_engine.smpuUnits & (DEV_SMPU1 | DEV_SMPU2);
  return flags;
}

int16_t CountDevices(int16_t* count) {
  EnsureSmpuDriver();  // its units, and the ports it adds to the system's list
  const DeviceSurvey s = Survey();
  g_engine.deviceFlags = FlagsOf(s);
  g_engine.deviceFlagsBuilt = true;
  *count = static_cast<int16_t>(EntryCount(s));
  return 0;
}

int16_t FillDeviceRecords(TaktorDeviceRecord* records, uint16_t sizeBytes) {
  EnsureSmpuDriver();
  const DeviceSurvey s = Survey();
  const uint32_t n = EntryCount(s);
  if (sizeBytes != n * kRecordSize) {
    return ERR_BAD_PARAMETER;
  }
  uint32_t next = 0;
  const uint16_t units = ListedSmpuUnits();
  if ((units & DEV_SMPU1) != 0) {
    SetSmpuRecord(records[next++], DEVICE_ID_SMPU1_A, kStrSmpu1PortA);
    SetSmpuRecord(records[next++], DEVICE_ID_SMPU1_B, kStrSmpu1PortB);
  }
  if ((units & DEV_SMPU2) != 0) {
    SetSmpuRecord(records[next++], DEVICE_ID_SMPU2_A, kStrSmpu2PortA);
    SetSmpuRecord(records[next++], DEVICE_ID_SMPU2_B, kStrSmpu2PortB);
  }
  if (s.mapper) {
    SetRecord(records[next++], DEVICE_ID_MAPPER, s.mapperCaps.productName);
  }
  // The MME devices by name, ignoring case: each goes before the first one already placed
  // whose name is greater, so equal names keep their index order.
  TaktorDeviceRecord* const mme = records + next;
  platform::MidiOutSystem& midi = platform::CurrentMidiOut();
  for (uint16_t index = 0; index < s.mmeDevices; ++index) {
    platform::MidiOutCaps caps{};
    if (midi.GetDevCaps(index, &caps) != platform::MIDI_OK) {
      caps.productName[0] = '\0';
    }
    caps.productName[sizeof caps.productName - 1] = '\0';
    TaktorDeviceRecord record{};
    SetRecord(record, static_cast<int16_t>(index), caps.productName);
    uint16_t at = 0;
    while (at < index && CompareTextNoCase(mme[at].name, record.name) <= 0) {
      ++at;
    }
    std::memmove(mme + at + 1, mme + at, (index - at) * kRecordSize);
    mme[at] = record;
  }
  return 0;
}

}  // namespace

// A getter writes nothing: before the first list the driver is not loaded and its units are not
// among the flags.
uint16_t DeviceFlags() {
  return g_engine.deviceFlagsBuilt ? g_engine.deviceFlags : FlagsOf(Survey());
}

}  // namespace taktor::engine

using taktor::engine::IsClient;
using taktor::engine::LockedExport;

// Counts the device list's entries and rebuilds the device flags (property 0x2010). Results:
// 0; 30001 (the count then reads 0); 30007 the count is not writable.
extern "C" TAKTOR_API int16_t TaktorOutGetNumDevs(uint16_t client, int16_t* count) {
  return LockedExport(ERR_BAD_POINTER, [&]() -> int16_t {
    const bool writable = taktor::platform::IsWritablePointer(count, sizeof *count);
    if (!IsClient(client)) {
      const int16_t none = 0;
      if (writable) {
        taktor::platform::CopyToCaller(count, &none, sizeof none);
      }
      return ERR_BAD_HANDLE;
    }
    if (!writable) {
      return ERR_BAD_POINTER;
    }
    // Written in one step that fails instead of faulting: the page may have been made read-only
    // since it was seen writable.
    int16_t n = 0;
    const int16_t result = taktor::engine::CountDevices(&n);
    if (!taktor::platform::CopyToCaller(count, &n, sizeof n)) {
      return ERR_BAD_POINTER;
    }
    return result;
  });
}

// Fills `records` with the device list; `sizeBytes` must be 34 times the entry count. Results:
// 0; 30001; 30007 the array is not writable; 30002 wrong size (the array is then untouched).
extern "C" TAKTOR_API int16_t TaktorOutGetDevCaps(uint16_t client, TaktorDeviceRecord* records,
                                                  uint16_t sizeBytes) {
  return LockedExport(ERR_BAD_PARAMETER, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    if (sizeBytes != 0 && !taktor::platform::IsWritablePointer(records, sizeBytes)) {
      return ERR_BAD_POINTER;
    }
    // Filled here, then written in one step that fails instead of faulting.
    std::vector<TaktorDeviceRecord> own(sizeBytes / sizeof(TaktorDeviceRecord) + 1);
    const int16_t result = taktor::engine::FillDeviceRecords(own.data(), sizeBytes);
    if (result == 0 && sizeBytes != 0 &&
        !taktor::platform::CopyToCaller(records, own.data(), sizeBytes)) {
      return ERR_BAD_POINTER;
    }
    return result;
  });
}
