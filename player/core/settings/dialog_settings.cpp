/*
 * Converts a device's reset choice between flags, bit mask and text, and writes that choice, the
 * ports' devices and changed numbers to the settings file as soon as it is called. Section and key
 * names come from the string table, and device names become keys through DeviceKey, the same way
 * ReadPortResetFlags looks them up. Nothing is cached between calls, so each write asks for the
 * file name again.
 */
#include "player/core/settings/dialog_settings.h"

#include <cstdio>

#include "platform/profile.h"
#include "player/core/player_strings.h"
#include "player/core/settings/player_settings.h"
#include "player/core/settings/setting_names.h"
#include "taktor/taktor_ex.h"

namespace taktor::player {
namespace {

// Above every value a key of these dialogs can hold, so that a missing key reads as different.
constexpr int32_t kMissing = 32769;

// The [OutPort] section's name, as every access to it takes it.
std::string OutPortSection() {
  char section[kNameBufferSize];
  if (LoadPlayerString(STR_SECTION_OUT_PORT, section, sizeof section) == 0) {
    // Same fallback as in ReadPortResetFlags, so a choice is written to the section it is read
    // from.
    return kFallbackSection;
  }
  return section;
}

}  // namespace

uint32_t ResetMaskOf(const ResetChoice& choice) {
  uint32_t mask = 0;
  if (choice.gs) {
    mask |= RESET_GS;
  }
  if (choice.gm) {
    mask |= RESET_GM;
  }
  if (choice.allControllers) {
    mask |= RESET_ALL_CONTROLLERS;
  }
  return mask;
}

ResetChoice ResetChoiceOf(uint32_t mask) {
  return {(mask & RESET_GS) != 0, (mask & RESET_GM) != 0, (mask & RESET_ALL_CONTROLLERS) != 0};
}

std::string ResetChoiceText(const ResetChoice& choice) {
  // Each flag prints as one digit, so "1, 0, 1" needs 7 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d, %d, %d", choice.gs ? 1 : 0, choice.gm ? 1 : 0,
                choice.allControllers ? 1 : 0);
  return text;
}

void WriteDeviceResetChoice(const char* deviceName, const ResetChoice& choice) {
  const std::string file = SettingsFileName();
  platform::WritePrivateProfileString(OutPortSection().c_str(), DeviceKey(deviceName).c_str(),
                                      ResetChoiceText(choice).c_str(), file.c_str());
}

void WritePortChoice(int port, const char* deviceName, const ResetChoice& choice) {
  // `port` indexes kPortEchoKeys below, so any other number returns before anything is written.
  if (port < 0 || port > 1) {
    return;
  }
  const std::string file = SettingsFileName();
  SettingName name;
  // A port key that cannot be named skips only this write; the two echo keys are still written.
  if (NameSetting(STR_SECTION_OUT_PORT, port == 0 ? STR_KEY_PORT_A : STR_KEY_PORT_B, &name)) {
    platform::WritePrivateProfileString(name.section, name.key, deviceName, file.c_str());
  }
  platform::WritePrivateProfileString(kPortEchoSection, kPortEchoKeys[port][0], deviceName,
                                      file.c_str());
  platform::WritePrivateProfileString(kPortEchoSection, kPortEchoKeys[port][1],
                                      ResetChoiceText(choice).c_str(), file.c_str());
}

bool WriteIfChanged(uint16_t sectionId, uint16_t keyId, uint16_t value) {
  SettingName name;
  if (!NameSetting(sectionId, keyId, &name)) {
    return false;
  }
  const std::string file = SettingsFileName();
  // Compares with what the file holds now, not with a value remembered from start-up.
  if (platform::GetPrivateProfileInt(name.section, name.key, kMissing, file.c_str()) == value) {
    return false;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  platform::WritePrivateProfileString(name.section, name.key, text, file.c_str());
  return true;
}

}  // namespace taktor::player
