// Where a setting lives: the settings file's name and the section and key names of an INI
// access, all taken from the player's string table.
#pragma once

#include <cstdint>
#include <string>

#include "player/core/player_strings.h"

namespace taktor::player {

// The name of the settings file (string 40000, else "Taktor.ini"); the profile functions keep a
// bare name in the configuration folder.
std::string SettingsFileName();

struct SettingName {
  char section[kNameBufferSize];
  char key[kNameBufferSize];
};

// Loads the section and key names of one access. A section name that does not load falls back to
// "Taktor"; a key name that does not load makes the access impossible: false, and the caller
// skips it (nothing read, nothing written).
bool NameSetting(uint16_t sectionId, uint16_t keyId, SettingName* name);

}  // namespace taktor::player
