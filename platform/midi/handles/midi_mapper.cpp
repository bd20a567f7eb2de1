/*
 * Works out which entry of a device list the mapper stands for. The environment variable is tried
 * first, then the setting, then a fixed preference among kinds of device, and the first hit ends
 * the search. The choice is worked out anew at each call from the list passed in; only the set of
 * warnings already given outlives a call.
 */
#include "platform/midi/handles/midi_mapper.h"

#include <strings.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/integer_text.h"
#include "platform/log.h"
#include "platform/midi/device_settings.h"

namespace taktor::platform {
namespace {

// A name wins over a number: with a device called "1" in place 0, the text "1" gives 0, not 1. Of
// two present devices with the same name, the earlier is taken.
int FindNamed(const std::vector<MapperCandidate>& devices, const std::string& wanted) {
  if (wanted.empty()) {
    return -1;
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].present && strcasecmp(devices[i].name.c_str(), wanted.c_str()) == 0) {
      return static_cast<int>(i);
    }
  }
  // A number of at most five digits and nothing else: the device's place in the list.
  const ScannedInteger n = ScanInteger(wanted.c_str(), {});
  if (static_cast<size_t>(n.digits) == wanted.size() && n.digits <= 5) {
    const auto index = static_cast<int>(n.low);
    if (index < static_cast<int>(devices.size()) && devices[index].present) {
      return index;
    }
  }
  return -1;
}

int FirstOfTheRest(const std::vector<MapperCandidate>& devices) {
  // Kind outranks place, hence the outer loop over kinds: a synth in place 0 and a hardware port
  // in place 3 give 3.
  for (DeviceKind kind :
       {DeviceKind::kHardwarePort, DeviceKind::kPhysicalPort, DeviceKind::kSynth}) {
    for (size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].present && devices[i].kind == kind) {
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

// A device asked for by `where` that is not there: one warning per process for each request and
// what is used instead (the target is resolved at every open).
void WarnMissing(const char* where, const std::string& wanted,
                 const std::vector<MapperCandidate>& devices, int used) {
  const std::string instead = used >= 0 ? devices[used].name : std::string("no device");
  const std::string text = std::string(where) + " '" + wanted + "' is not there; using " + instead;
  static std::mutex mutex;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!told.insert(text).second) {
      return;
    }
  }
  Log(LogLevel::kWarning, "MIDI Mapper: %s", text.c_str());
}

}  // namespace

int ResolveMapperTarget(const std::vector<MapperCandidate>& devices) {
  const char* env = std::getenv("TAKTOR_MIDI_DEVICE");
  const std::string fromEnv = env ? env : "";
  // A hit here returns before the setting is read, so a setting that names an absent device brings
  // no warning then.
  if (int i = FindNamed(devices, fromEnv); i >= 0) {
    return i;
  }
  const std::string fromSettings = DeviceSetting("MIDI Mapper", "Device", nullptr, "");
  const int named = FindNamed(devices, fromSettings);
  const int used = named >= 0 ? named : FirstOfTheRest(devices);
  // Getting this far means the variable named no present device, so being non-empty is enough to
  // warn.
  if (!fromEnv.empty()) {
    WarnMissing("TAKTOR_MIDI_DEVICE", fromEnv, devices, used);
  }
  if (!fromSettings.empty() && named < 0) {
    WarnMissing("[MIDI Mapper] Device=", fromSettings, devices, used);
  }
  return used;
}

}  // namespace taktor::platform
