// An engine of the test's own behind the player's entry-point table, for the port setup and
// sequence option dialogs: its device list, API version, periods, ranges and device flags are
// what the test sets, and every property it is given is kept in order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/core/binding/engine_api.h"
#include "taktor/taktor_ex.h"

namespace taktor::window::testing {

struct FakeDialogEngine {
  uint16_t apiVersion = 0x0032;
  std::vector<TaktorDeviceRecord> devices;
  uint16_t deviceFlags = DEV_MME;
  uint32_t mmeRange = 1 | (15u << 16);
  uint32_t smpuRange = 5 | (20u << 16);
  uint16_t mmePeriod = 10;
  uint16_t smpuPeriod = 10;
  uint32_t optionMask = 0;
  // Each SetWord and SetLong: property id and value.
  std::vector<std::pair<uint16_t, uint32_t>> sets;
  player::EngineApi* installedIn = nullptr;

  // Puts this engine behind `api` until Uninstall (or its end), which empties `api` again.
  void Install(player::EngineApi& api);
  void Uninstall();
  ~FakeDialogEngine() { Uninstall(); }

  void AddDevice(int16_t id, const std::string& name);
  void RemoveDevice(const std::string& name);
  // The last value set for `id`, or -1 when none was.
  int64_t LastSet(uint16_t id) const;
};

}  // namespace taktor::window::testing
