/*
 * Answers device list queries from the current MIDI output system, with the mapper as an extra
 * device when it answers. FallbackOutGetDevCaps takes the expected record count from
 * FallbackOutGetNumDevs, then sorts the outputs by insertion directly in the caller's buffer.
 */
#include "player/core/binding/engine_fallbacks.h"

#include <strings.h>

#include <cstring>

#include "platform/memory_check.h"
#include "platform/midi_out.h"

namespace taktor::player {
namespace {

static_assert(sizeof(TaktorDeviceRecord) == 34);

bool MapperAnswers(platform::MidiOutCaps* caps) {
  return platform::CurrentMidiOut().GetDevCaps(platform::kMidiMapperId, caps) == platform::MIDI_OK;
}

void SetRecord(TaktorDeviceRecord* record, int16_t id, const char* name) {
  record->id = id;
  // Clearing first pads the name with NULs; as at most size - 1 bytes are copied, the last one
  // always remains.
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, name, strnlen(name, sizeof record->name - 1));
}

}  // namespace

int16_t FallbackOutGetNumDevs(uint16_t /*client*/, int16_t* count) {
  if (!platform::IsWritablePointer(count, sizeof *count)) {
    return ERR_BAD_POINTER;
  }
  try {
    int n = platform::CurrentMidiOut().NumDevs();
    platform::MidiOutCaps caps{};
    if (MapperAnswers(&caps)) {
      ++n;
    }
    *count = static_cast<int16_t>(n);
    return 0;
  } catch (...) {
    return ERR_BAD_PARAMETER;
  }
}

int16_t FallbackOutGetDevCaps(uint16_t client, TaktorDeviceRecord* records, uint16_t sizeBytes) {
  if (!platform::IsWritablePointer(records, sizeBytes)) {
    return ERR_BAD_POINTER;
  }
  try {
    int16_t n = 0;
    if (const int16_t rc = FallbackOutGetNumDevs(client, &n); rc != 0) {
      return rc;
    }
    // The size must match exactly: a mapper and two outputs need 3 x 34 = 102 bytes.
    if (sizeBytes != n * sizeof(TaktorDeviceRecord)) {
      return ERR_BAD_PARAMETER;
    }
    platform::MidiOutCaps caps{};
    TaktorDeviceRecord* devices = records;
    // Moving devices past the mapper's record keeps it out of the sort, and n then counts the
    // plain outputs only.
    if (MapperAnswers(&caps)) {
      caps.productName[sizeof caps.productName - 1] = '\0';
      SetRecord(records, DEVICE_ID_MAPPER, caps.productName);
      ++devices;
      --n;
    }
    for (int16_t i = 0; i < n; ++i) {
      platform::MidiOutCaps device{};
      platform::CurrentMidiOut().GetDevCaps(i, &device);
      device.productName[sizeof device.productName - 1] = '\0';
      int16_t j = 0;
      // Going past equal names keeps outputs of the same name in order of their device numbers.
      while (j < i && strcasecmp(device.productName, devices[j].name) >= 0) {
        ++j;
      }
      std::memmove(devices + j + 1, devices + j, (i - j) * sizeof(TaktorDeviceRecord));
      SetRecord(devices + j, i, device.productName);
    }
    return 0;
  } catch (...) {
    return ERR_BAD_PARAMETER;
  }
}

}  // namespace taktor::player
