// Reading the player's settings from Taktor.ini at start-up and writing the changed ones at exit.
#pragma once

#include <cstdint>
#include <string>

#include "player/core/player_state.h"

namespace taktor::player {

// Fills `settings` from the settings file. `desktop` is the desktop rectangle, which the window
// layer measures; a saved window position is moved back onto it.
void ReadSettings(PlayerSettings& settings, const Rect& desktop);

// Writes the values that differ from what was read, or that were not read at all: MainWinPos,
// Exception, Mask, Directory, AutoRepeat, AutoPlay and Switches, in this order.
void WriteSettings(PlayerSettings& settings);

// The reset mask (RESET_GS, RESET_GM, RESET_ALL_CONTROLLERS) chosen for a device, from its
// [OutPort] key; 0 when there is none.
void ReadPortResetFlags(const char* deviceName, uint32_t* mask);

// The [OutPort] key of a device name: at most 30 bytes of the name (a double-byte character that
// starts within them is kept whole, so up to 31), with every ';' written as '_' because a
// semicolon would start a comment in the file.
std::string DeviceKey(const char* deviceName);

// Moves `rect`, keeping its size, so that at least 16 pixels of it stay on `desktop` horizontally
// and its top edge stays reachable.
void ClampToDesktop(Rect* rect, const Rect& desktop);

// The folder the open dialog starts in when none was saved: the user's home directory.
std::string DefaultOpenDirectory();

}  // namespace taktor::player
