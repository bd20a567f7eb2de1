// The S-MPU driver library: loaded by name at open, bound by its 34 entry names.
#pragma once

#include <cstdint>

namespace taktor::engine {

// Loads "rdSMPU.DLL" and binds its entries into g_engine.smpu; probes the units into smpuUnits.
// Returns 0, 10000 + the loader's code, or 30012; the engine works on without it.
int16_t LoadSmpuDriver();
// Closes the driver and frees the library.
void CloseSmpuDriver();
// The entry names, in binding order.
extern const char* const kSmpuEntryNames[34];

}  // namespace taktor::engine
