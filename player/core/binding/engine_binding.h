// Loading the engine library by name and filling EngineApi from a binding table, with the check
// of the engine's API version: where the engine is older than a function needs, the player's own
// replacement is bound after a warning the user can silence per version combination.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "player/core/binding/engine_api.h"

namespace taktor::player {

// Any function pointer, as the table keeps fallbacks.
using AnyFunction = void (*)();

// One row of the binding table.
struct EngineBindingRow {
  uint16_t minApiVersion;  // lowest engine API version that exports the function; 0 = any
  int16_t nameId;          // string number of the export's name; 0 ends the table
  AnyFunction fallback;    // the player's replacement, or nullptr
  void* slot;              // the EngineApi entry that receives the address
};

constexpr size_t kEngineBindingRows = 15;  // 14 entry points and the end row

// The rows that fill `api`: every export by name, the two device list functions from API version
// 0x0032 on with the player's fallbacks.
std::array<EngineBindingRow, kEngineBindingRows> EngineBindingTable(EngineApi& api);

// What the binding shows the user; the window layer provides it.
struct BindingUi {
  // The version warning dialog, given the engine's and the required version (high byte major,
  // low byte minor); true when the user ticked "No More Warning" and pressed OK.
  std::function<bool(uint16_t engineVersion, uint16_t requiredVersion)> runVersionDialog;
  // A message box without owner.
  std::function<void(const char* text, const char* caption)> showMessage;
};

// Loads the library named by string `libraryNameId` and binds every row of `table`. Returns 0
// with `*library` set; ERR_LOAD_LIBRARY_BASE + n when the loader refused the file with reason n;
// ERR_DRIVER_LIBRARY when the name string is missing, the library has no TaktorGetAPIVersion, a
// row is incompatible or without replacement, or an export is missing. On failure `*library` is
// null, the library is freed again and no slot is written.
int16_t BindEngine(uint16_t client, uint16_t libraryNameId, const EngineBindingRow* table,
                   void** library, const BindingUi& ui);

// 0: bind the row by name; 1: use its fallback (after the warning dialog, unless this version
// combination was silenced in [VersionCheck]); -1: another major version, incompatible (after
// telling the user).
int CheckBindingVersion(uint16_t client, uint16_t engineVersion, const EngineBindingRow& row,
                        const BindingUi& ui);

}  // namespace taktor::player
