// The devices' own settings: keys in "platform.ini" in the configuration folder, each with an
// environment variable that overrides the key when it is set (the usual convention: the
// environment of one run wins over the files).
#pragma once

#include <string>

namespace taktor::platform {

constexpr const char* kDeviceSettingsFile = "platform.ini";

// $envVar when set and not empty, else [section] key of platform.ini when not empty, else
// `fallback`. `envVar` may be null.
std::string DeviceSetting(const char* section, const char* key, const char* envVar,
                          const std::string& fallback);

// The client name the port systems (ALSA, JACK) show for this program: [MIDI Ports]
// ClientName=, by default "Taktor".
std::string MidiClientName();

}  // namespace taktor::platform
