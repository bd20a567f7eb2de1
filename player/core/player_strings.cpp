/*
 * Looks up the player's texts by number in a table that can be swapped at run time. Lookups go
 * through g_table, a view that starts on the built-in array; SetPlayerStrings points it elsewhere
 * and RestorePlayerStrings points it back. LoadPlayerString copies into the caller's buffer, so a
 * text already loaded does not change with a swap.
 */
#include "player/core/player_strings.h"

#include <algorithm>
#include <cstring>

namespace taktor::player {
namespace {

constexpr PlayerString kBuiltIn[] = {
    {30000, "TaktorEx.DLL"},
    {30001, "TaktorGetAPIVersion"},
    {30002, "TaktorOpen"},
    {30003, "TaktorClose"},
    {30004, "TaktorLoad"},
    {30005, "TaktorStop"},
    {30006, "TaktorPlay"},
    {30007, "TaktorPause"},
    {30008, "TaktorGetWord"},
    {30009, "TaktorSetWord"},
    {30010, "TaktorGetLong"},
    {30011, "TaktorSetLong"},
    {30012, "TaktorStatus"},
    {30013, "TaktorOutGetNumDevs"},
    {30014, "TaktorOutGetDevCaps"},
    {40000, "Taktor.ini"},
    {40100, "Display"},
    {40101, "Switches"},
    {40102, "MainWinPos"},
    {40120, "ToolbarFont"},
    {40200, "OutPort"},
    {40201, "Port A"},
    {40202, "Port B"},
    {40400, "File"},
    {40401, "Exception"},
    {40402, "Mask"},
    {40403, "Directory"},
    {40500, "PlayMode"},
    {40501, "AutoPlay"},
    {40502, "AutoRepeat"},
    {40800, "VersionCheck"},
    {40900, "TaktorExDefault"},
    {40902, "MMEPlayTimePeriod"},
    {40903, "SMPUParseTimePeriod"},
    {40905, "UseNoteOffMsg8nxx40"},
    {40906, "SendAllNoteOff"},
    {40907, "SendActiveSensing"},
    {40908, "RetriggerMode"},
    {40910, "EndlessLoopPasses"},
    {40911, "LoopFadeSeconds"},
    {60200, "Error registering window class"},
    {60201, "Window creation failed!"},
    {60202, "incompatible TaktorEx.Dll version."},
    {60204, "'TaktorEx.dll' Already in Use."},
    {60205, "Can't Find MIDI Device"},
};

std::span<const PlayerString> g_table{kBuiltIn};

}  // namespace

size_t LoadPlayerString(uint16_t id, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) {
    return 0;
  }
  // Emptied before the search, so a caller that ignores the result still gets a valid empty string
  // for an unknown number.
  buffer[0] = '\0';
  // A linear search in which the first match wins, so a replacement table needs no order.
  const auto it = std::find_if(g_table.begin(), g_table.end(),
                               [id](const PlayerString& s) { return s.id == id; });
  if (it == g_table.end() || it->text == nullptr) {
    return 0;
  }
  // One byte is kept for the NUL and a longer text is cut without notice: "TaktorEx.DLL" (12
  // bytes) into a buffer of 8 gives "TaktorE" and returns 7.
  const size_t n = std::min(std::strlen(it->text), size - 1);
  std::memcpy(buffer, it->text, n);
  buffer[n] = '\0';
  return n;
}

std::span<const PlayerString> BuiltInPlayerStrings() {
  return kBuiltIn;
}
void SetPlayerStrings(std::span<const PlayerString> table) {
  g_table = table;
}
void RestorePlayerStrings() {
  g_table = kBuiltIn;
}

}  // namespace taktor::player
