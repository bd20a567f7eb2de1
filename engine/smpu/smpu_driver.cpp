// Loading and binding the S-MPU driver library, and finding out which units answer. Runs on the
// client's thread: the first device list or play after TaktorOpen loads it, TaktorClose frees it.
#include "engine/smpu/smpu_driver.h"

#include <cstdint>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/engine_strings.h"
#include "engine/smpu/smpu_path.h"
#include "platform/library.h"
#include "taktor/taktor_ex.h"

namespace taktor::engine {
namespace {

constexpr uint16_t kDriverEventMessage = 0x7FFF;

// The load was tried since the open (it may have failed: it is not tried again).
bool g_loadTried = false;

void ForgetDriver() {
  SmpuDriver& d = g_engine.smpu;
  d.library = nullptr;
  for (void*& entry : d.entries) {
    entry = nullptr;
  }
}

// Binds every entry by the name in the engine's string table; false when a name string or an
// entry is missing.
bool BindEntries(void* library) {
  for (int i = 0; i < kSmpuEntryCount; ++i) {
    char name[32];
    if (LoadEngineString(kSmpuEntryNameIds[i], name, sizeof name) == 0) {
      return false;
    }
    void* entry = platform::GetProcAddress(library, name);
    if (entry == nullptr) {
      return false;
    }
    g_engine.smpu.entries[i] = entry;
  }
  return true;
}

// A unit answers when the driver opens it. The probe only opens and closes it again; the record
// carries the unit and the event message, the rest (event window, monitor ring, pull callback)
// stays zero because the probe neither plays nor waits for events.
bool UnitAnswers(uint16_t unit) {
  SmpuOpenRecord record{};
  record.eventMessage = kDriverEventMessage;
  record.unit = unit;
  const int16_t handle = Smpu(SMPUOpen)(&record);
  if (handle < 0) {
    return false;
  }
  Smpu(SMPUClose)(handle);
  return true;
}

}  // namespace

int16_t LoadSmpuDriver() {
  EngineState& e = g_engine;
  e.smpuUnits = 0;
  char fileName[32];
  if (LoadEngineString(kStrSmpuLibrary, fileName, sizeof fileName) == 0) {
    return ERR_DRIVER_LIBRARY;
  }
  // The loader never shows a message box here and there is no conventional memory to fill
  // around the load, so the library is simply mapped. It is looked up beside the engine first.
  const platform::LoadResult loaded = platform::LoadLibraryByName(fileName, &g_engine);
  if (loaded.handle == nullptr) {
    return static_cast<int16_t>(ERR_LOAD_LIBRARY_BASE + loaded.error);
  }
  if (!BindEntries(loaded.handle)) {
    platform::FreeLibrary(loaded.handle);
    ForgetDriver();
    return ERR_DRIVER_LIBRARY;
  }
  e.smpu.library = loaded.handle;
  e.smpu.handle = -1;
  (void)CreateSmpuEventWindow();
  if (UnitAnswers(1)) {
    e.smpuUnits |= DEV_SMPU1;
  }
  if (UnitAnswers(2)) {
    e.smpuUnits |= DEV_SMPU2;
  }
  return 0;
}

void EnsureSmpuDriver() {
  if (g_loadTried) {
    return;
  }
  g_loadTried = true;
  if (!SmpuDriverLoaded()) {
    (void)LoadSmpuDriver();
  }
}

void ArmSmpuDriverLoad() {
  g_loadTried = false;
}

void CloseSmpuDriver() {
  EngineState& e = g_engine;
  if (e.smpu.library != nullptr) {
    SmpuClose();
    DestroySmpuEventWindow();
    platform::FreeLibrary(e.smpu.library);
  }
  ForgetDriver();
  e.smpu.handle = -1;
  e.smpuUnits = 0;
}

}  // namespace taktor::engine
