/*
 * Fetches the settings file's name and the section and key names from the string table, with fixed
 * fallbacks for file and section but none for the key.
 */
#include "player/core/settings/setting_names.h"

#include <cstring>

namespace taktor::player {

std::string SettingsFileName() {
  char buffer[kSettingsFileBufferSize];
  if (LoadPlayerString(STR_SETTINGS_FILE, buffer, sizeof buffer) == 0) {
    return kSettingsFileFallback;
  }
  return buffer;
}

bool NameSetting(uint16_t sectionId, uint16_t keyId, SettingName* name) {
  if (LoadPlayerString(sectionId, name->section, sizeof name->section) == 0) {
    std::strcpy(name->section, kFallbackSection);
  }
  return LoadPlayerString(keyId, name->key, sizeof name->key) != 0;
}

}  // namespace taktor::player
