// The S-MPU driver library: loaded by name at open, bound by its 34 entry names, called through
// the typed entries of its header.
#pragma once

#include <cstdint>

#include "engine/engine_state.h"
#include "engine/engine_strings.h"
#include "rdsmpu.h"

namespace taktor::engine {

// Loads "rdSMPU.DLL" and binds its entries into g_engine.smpu; probes the units into smpuUnits.
// Returns 0, 10000 + the loader's code, or 30012; the engine works on without it.
int16_t LoadSmpuDriver();
// Loads the driver the first time after an open that a device list or a play needs it: an
// engine that only exports never maps the library nor starts its threads. The load is tried
// once per open (ArmSmpuDriverLoad), whatever its outcome.
void EnsureSmpuDriver();
void ArmSmpuDriverLoad();
// Closes the driver and frees the library.
void CloseSmpuDriver();
// The entry names, in binding order, are kSmpuEntryNames of the string table.

// Positions of the entries in the binding order.
enum SmpuEntryIndex {
#define TAKTOR_SMPU_INDEX(name, result, args) kEntry##name,
  SMPU_ENTRIES(TAKTOR_SMPU_INDEX)
#undef TAKTOR_SMPU_INDEX
      kSmpuEntryTotal
};
static_assert(kSmpuEntryTotal == kSmpuEntryCount, "one bound pointer per entry");

// The bound entry `name` with its real signature, e.g. Smpu(SMPUOpen)(&record).
#define Smpu(name) \
  (reinterpret_cast<name##Entry>(::taktor::engine::g_engine.smpu.entries[kEntry##name]))

inline bool SmpuDriverLoaded() {
  return g_engine.smpu.library != nullptr;
}

}  // namespace taktor::engine
