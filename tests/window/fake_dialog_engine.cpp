/*
 * Answers the player's engine calls from the fields of one FakeDialogEngine. Install fills the
 * entry-point table with free functions, which find the object through g_engine, so one engine at
 * a time can be active. Property writes are logged in sets, and the periods and option mask are
 * also stored, so a later read returns what was written.
 */
#include "tests/window/fake_dialog_engine.h"

#include <algorithm>
#include <cstring>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"

namespace taktor::window::testing {
namespace {

// Set from Install to Uninstall; the functions below use it unchecked and may be called only in
// between.
FakeDialogEngine* g_engine = nullptr;

uint16_t ApiVersion() {
  return g_engine->apiVersion;
}

int16_t GetWord(uint16_t, uint16_t id, uint16_t* value) {
  switch (id) {
    case PROP_DEVICE_FLAGS:
      *value = g_engine->deviceFlags;
      return 0;
    case PROP_MME_PLAY_TIME_PERIOD:
      *value = g_engine->mmePeriod;
      return 0;
    case PROP_SMPU_PARSE_TIME_PERIOD:
      *value = g_engine->smpuPeriod;
      return 0;
    default:
      return ERR_BAD_PROPERTY;
  }
}

int16_t GetLong(uint16_t, uint16_t id, void* value) {
  // The caller must pass room for 32 bits. The ranges pack two 16-bit halves: the default mmeRange
  // holds 1 in the low half and 15 in the high.
  uint32_t* out = static_cast<uint32_t*>(value);
  switch (id) {
    case PROP_MME_PERIOD_RANGE:
      *out = g_engine->mmeRange;
      return 0;
    case PROP_SMPU_PERIOD_RANGE:
      *out = g_engine->smpuRange;
      return 0;
    case PROP_OPTION_MASK:
      *out = g_engine->optionMask;
      return 0;
    default:
      return ERR_BAD_PROPERTY;
  }
}

int16_t SetWord(uint16_t, uint16_t id, uint16_t value) {
  // Logged whatever the id, and unlike GetWord an unknown id still returns 0. The value is not
  // checked against the ranges.
  g_engine->sets.emplace_back(id, value);
  if (id == PROP_MME_PLAY_TIME_PERIOD) {
    g_engine->mmePeriod = value;
  }
  if (id == PROP_SMPU_PARSE_TIME_PERIOD) {
    g_engine->smpuPeriod = value;
  }
  return 0;
}

int16_t SetLong(uint16_t, uint16_t id, uint32_t value) {
  g_engine->sets.emplace_back(id, value);
  if (id == PROP_OPTION_MASK) {
    g_engine->optionMask = value;
  }
  return 0;
}

int16_t Status(uint16_t) {
  return PLAY_STOPPED;
}

int16_t NumDevs(uint16_t, int16_t* count) {
  *count = static_cast<int16_t>(g_engine->devices.size());
  return 0;
}

int16_t DevCaps(uint16_t, TaktorDeviceRecord* records, uint16_t size) {
  // The size in bytes must match the list exactly, so a count from NumDevs is stale once a device
  // is added or removed.
  if (size != g_engine->devices.size() * sizeof(TaktorDeviceRecord)) {
    return ERR_BAD_PARAMETER;
  }
  std::copy(g_engine->devices.begin(), g_engine->devices.end(), records);
  return 0;
}

}  // namespace

void FakeDialogEngine::Install(player::EngineApi& api) {
  g_engine = this;
  installedIn = &api;
  // Clears entries left from another engine, so the table holds just the functions set below.
  api = player::EngineApi{};
  api.TaktorGetAPIVersion = &ApiVersion;
  api.TaktorGetWord = &GetWord;
  api.TaktorGetLong = &GetLong;
  api.TaktorSetWord = &SetWord;
  api.TaktorSetLong = &SetLong;
  api.TaktorStatus = &Status;
  api.TaktorOutGetNumDevs = &NumDevs;
  api.TaktorOutGetDevCaps = &DevCaps;
}

void FakeDialogEngine::Uninstall() {
  // The destructor comes here too, so an engine never installed, already uninstalled or replaced
  // by a later Install must leave the table alone.
  if (g_engine != this) {
    return;
  }
  g_engine = nullptr;
  if (installedIn != nullptr) {
    *installedIn = player::EngineApi{};
  }
  installedIn = nullptr;
}

void FakeDialogEngine::AddDevice(int16_t id, const std::string& name) {
  TaktorDeviceRecord record{};
  record.id = id;
  // The record starts zeroed and its last byte is never written, so a long name is cut but still
  // terminated; RemoveDevice then matches only the cut form.
  std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
  devices.push_back(record);
}

void FakeDialogEngine::RemoveDevice(const std::string& name) {
  std::erase_if(devices, [&name](const TaktorDeviceRecord& r) { return name == r.name; });
}

// Searches from the newest entry back. The 64-bit result keeps -1 apart from every 32-bit value,
// 0xFFFFFFFF included.
int64_t FakeDialogEngine::LastSet(uint16_t id) const {
  for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
    if (it->first == id) {
      return it->second;
    }
  }
  return -1;
}

}  // namespace taktor::window::testing
