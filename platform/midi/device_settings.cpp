/*
 * Resolves device settings by trying each source in turn, the first non-empty value winning.
 */
#include "platform/midi/device_settings.h"

#include <cstdlib>

#include "platform/profile.h"

namespace taktor::platform {

std::string DeviceSetting(const char* section, const char* key, const char* envVar,
                          const std::string& fallback) {
  if (envVar) {
    if (const char* env = std::getenv(envVar); env && *env) {
      return env;
    }
  }
  char value[4096];
  // The empty default gives a missing key length 0, so missing and empty keys both reach the
  // fallback.
  if (GetPrivateProfileString(section, key, "", value, sizeof value, kDeviceSettingsFile) > 0) {
    return value;
  }
  return fallback;
}

std::string MidiClientName() {
  return DeviceSetting("MIDI Ports", "ClientName", nullptr, "Taktor");
}

}  // namespace taktor::platform
