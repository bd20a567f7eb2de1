/*
 * Loads the engine library, asks it for its API version and fills the table's slots in two passes:
 * first an address is found for each row, then all are stored. CheckBindingVersion decides row by
 * row between the library's export and the player's fallback, and may show a dialog or message
 * while doing so. After loading, BindEngine owns the handle until it succeeds, and its failures go
 * through Fail, which frees it. Slots bound by name point into the library, so they are valid only
 * while the caller keeps it loaded.
 */
#include "player/core/binding/engine_binding.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/library.h"
#include "platform/profile.h"
#include "player/core/binding/engine_fallbacks.h"
#include "player/core/player_state.h"
#include "player/core/player_strings.h"
#include "player/core/settings/setting_names.h"

namespace taktor::player {

namespace {

static_assert(sizeof(AnyFunction) == sizeof(void*));
// An entry added to EngineApi stops the build here; it also needs a row in EngineBindingTable, as
// a slot without one is not filled.
static_assert(sizeof(EngineApi) == 14 * sizeof(AnyFunction), "one pointer per entry point");

// An address inside the player, so that the engine is looked for beside the player.
const char kModuleAnchor = 0;

template <typename F>
AnyFunction Erase(F f) {
  return reinterpret_cast<AnyFunction>(f);
}

// Copies the bits instead of casting, since C++ supports casts between object and function
// pointers only conditionally; the size assertion above makes the copy complete.
AnyFunction FromSymbol(void* symbol) {
  AnyFunction f;
  std::memcpy(&f, &symbol, sizeof f);
  return f;
}

// Meant for use before any slot is written: afterwards, freeing the library would leave the slots
// dangling.
int16_t Fail(void** library, void* handle) {
  platform::FreeLibrary(handle);
  *library = nullptr;
  return ERR_DRIVER_LIBRARY;
}

}  // namespace

// A minimum of 0 skips the version check, so for those rows a missing export fails the whole
// binding. An engine reporting 0x0031 gets the fallbacks for the two 0x0032 rows.
std::array<EngineBindingRow, kEngineBindingRows> EngineBindingTable(EngineApi& api) {
  return {{
      {0, 30001, nullptr, &api.TaktorGetAPIVersion},
      {0, 30002, nullptr, &api.TaktorOpen},
      {0, 30003, nullptr, &api.TaktorClose},
      {0, 30004, nullptr, &api.TaktorLoad},
      {0, 30005, nullptr, &api.TaktorStop},
      {0, 30006, nullptr, &api.TaktorPlay},
      {0, 30007, nullptr, &api.TaktorPause},
      {0, 30008, nullptr, &api.TaktorGetWord},
      {0, 30009, nullptr, &api.TaktorSetWord},
      {0, 30010, nullptr, &api.TaktorGetLong},
      {0, 30011, nullptr, &api.TaktorSetLong},
      {0, 30012, nullptr, &api.TaktorStatus},
      {0x0032, 30013, Erase(&FallbackOutGetNumDevs), &api.TaktorOutGetNumDevs},
      {0x0032, 30014, Erase(&FallbackOutGetDevCaps), &api.TaktorOutGetDevCaps},
      {0, 0, nullptr, nullptr},
  }};
}

int CheckBindingVersion(uint16_t /*client*/, uint16_t engineVersion, const EngineBindingRow& row,
                        const BindingUi& ui) {
  if (row.nameId == 0 || row.minApiVersion == 0 || engineVersion >= row.minApiVersion) {
    return 0;
  }
  // Only older engines get this far, so a different high byte means an older major version:
  // required 0x0100 against 0x0032 ends in -1, while required 0x0032 against 0x0028 goes on to the
  // warning.
  if ((row.minApiVersion >> 8) != (engineVersion >> 8)) {
    char text[kExportNameBufferSize];
    LoadPlayerString(STR_ERR_INCOMPATIBLE_ENGINE, text, sizeof text);
    if (ui.showMessage) {
      ui.showMessage(text, kVersionCheckCaption);
    }
    return -1;
  }
  char section[kNameBufferSize];
  if (LoadPlayerString(STR_SECTION_VERSION_CHECK, section, sizeof section) == 0) {
    std::strcpy(section, kFallbackSection);
  }
  char key[kNameBufferSize];
  std::snprintf(key, sizeof key, kVersionCheckKeyFormat, unsigned{row.minApiVersion} >> 8,
                row.minApiVersion & 0xFFu, unsigned{engineVersion} >> 8, engineVersion & 0xFFu);
  const std::string file = SettingsFileName();
  // The dialog's answer decides only whether to warn again; the fallback is used either way. Rows
  // with the same minimum share a key, so silencing the first also silences the next.
  if (platform::GetPrivateProfileInt(section, key, 0, file.c_str()) == 0 && ui.runVersionDialog &&
      ui.runVersionDialog(engineVersion, row.minApiVersion)) {
    platform::WritePrivateProfileString(section, key, "1", file.c_str());
  }
  return 1;
}

int16_t BindEngine(uint16_t client, uint16_t libraryNameId, const EngineBindingRow* table,
                   void** library, const BindingUi& ui) {
  *library = nullptr;
  // The name may also be a path (a name with a '/' is loaded as it stands), so it gets a path's
  // room rather than an export name's.
  char name[kPathBufferSize];
  if (LoadPlayerString(libraryNameId, name, sizeof name) == 0) {
    return ERR_DRIVER_LIBRARY;
  }
  // The low conventional-memory guard of the old loader has nothing to protect here, so
  // [Debug] LoMemDoNotCare changes nothing on this platform; the load is a plain one.
  const platform::LoadResult loaded = platform::LoadLibraryByName(name, &kModuleAnchor);
  if (loaded.handle == nullptr) {
    return static_cast<int16_t>(ERR_LOAD_LIBRARY_BASE + loaded.error);
  }
  void* handle = loaded.handle;
  try {
    void* versionSymbol = platform::GetProcAddress(handle, "TaktorGetAPIVersion");
    if (versionSymbol == nullptr) {
      return Fail(library, handle);
    }
    uint16_t (*getVersion)();
    std::memcpy(&getVersion, &versionSymbol, sizeof getVersion);
    const uint16_t engineVersion = getVersion();

    // Addresses are collected first and stored only when every row has one.
    std::vector<AnyFunction> addresses;
    // Each turn either adds exactly one address or leaves the function, so addresses[i] belongs to
    // table[i] in the storing loop below.
    for (size_t rows = 0; table[rows].nameId != 0; ++rows) {
      const EngineBindingRow& row = table[rows];
      const int rc = CheckBindingVersion(client, engineVersion, row, ui);
      if (rc < 0) {
        return Fail(library, handle);
      }
      if (rc > 0) {
        if (row.fallback == nullptr) {
          return Fail(library, handle);
        }
        addresses.push_back(row.fallback);
        continue;
      }
      char exportName[kExportNameBufferSize];
      if (LoadPlayerString(static_cast<uint16_t>(row.nameId), exportName, sizeof exportName) == 0) {
        return Fail(library, handle);
      }
      void* symbol = platform::GetProcAddress(handle, exportName);
      if (symbol == nullptr) {
        return Fail(library, handle);
      }
      addresses.push_back(FromSymbol(symbol));
    }
    for (size_t i = 0; i < addresses.size(); ++i) {
      std::memcpy(table[i].slot, &addresses[i], sizeof addresses[i]);
    }
    *library = handle;
    return 0;
  } catch (...) {
    // Growing the vector or a UI callback may throw; no slot has been written by then.
    return Fail(library, handle);
  }
}

}  // namespace taktor::player
