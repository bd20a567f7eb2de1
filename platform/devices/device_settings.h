// The devices' own settings: keys in "platform.ini" in the configuration folder, each with an
// environment variable that stands in when the key is missing or empty.
#pragma once

#include <string>

namespace taktor::platform {

constexpr const char* kDeviceSettingsFile = "platform.ini";

// [section] key of platform.ini when not empty, else $envVar when set and not empty, else
// `fallback`. `envVar` may be null.
std::string DeviceSetting(const char* section, const char* key, const char* envVar,
                          const std::string& fallback);

}  // namespace taktor::platform
