/*
 * Chooses a device index in stages: a wanted name or number from the environment, then from the
 * settings file, then the first device of a preferred kind. A stage that finds nothing hands on to
 * the next, and -1 comes back only when all of them fail.
 */
#include "platform/devices/midi_mapper.h"

#include <strings.h>

#include <cstdlib>

#include "platform/devices/device_settings.h"

namespace taktor::platform {
namespace {

int FindNamed(const std::vector<MapperCandidate>& devices, const std::string& wanted) {
  if (wanted.empty()) return -1;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (strcasecmp(devices[i].name.c_str(), wanted.c_str()) == 0) return static_cast<int>(i);
  }
  // Names are tried first, so a device called "2" wins over index 2. The five-digit cap keeps atoi
  // within int range.
  if (wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() <= 5) {
    const int index = std::atoi(wanted.c_str());
    if (index < static_cast<int>(devices.size())) return index;
  }
  return -1;
}

}  // namespace

int ResolveMapperTarget(const std::vector<MapperCandidate>& devices) {
  if (const char* env = std::getenv("TAKTOR_MIDI_DEVICE")) {
    if (int i = FindNamed(devices, env); i >= 0) return i;
  }
  if (int i = FindNamed(devices, DeviceSetting("MIDI Mapper", "Device", nullptr, "")); i >= 0) {
    return i;
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].kind == DeviceKind::kPort) return static_cast<int>(i);
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].kind == DeviceKind::kSynth) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace taktor::platform
