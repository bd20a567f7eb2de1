/*
 * Fits a fresh listing onto the kept list without moving or removing an entry. Entries are matched
 * by key first, then by name, and what is left is appended. The result runs parallel to the fresh
 * listing.
 */
#include "platform/midi/handles/stable_device_ids.h"

#include <strings.h>

#include <unordered_map>

#include "platform/midi/device_names.h"

namespace taktor::platform {

std::vector<Placement> MergeListing(std::vector<StableDevice>& devices,
                                    const std::vector<ListedDevice>& fresh) {
  std::unordered_map<std::string, size_t> known;
  for (size_t i = 0; i < devices.size(); ++i) {
    known.emplace(devices[i].key, i);
    devices[i].present = false;
  }
  std::vector<Placement> placed(fresh.size(), Placement{0, false});
  std::vector<bool> done(fresh.size(), false);
  for (size_t i = 0; i < fresh.size(); ++i) {
    const auto found = known.find(fresh[i].key);
    // The present check lets a place be taken once: a second fresh entry with the same key goes on
    // to the later passes.
    if (found != known.end() && !devices[found->second].present) {
      devices[found->second].present = true;
      placed[i] = {found->second, false};
      done[i] = true;
    }
  }
  // Back under another key: the place of a device not there by the same name.
  for (size_t i = 0; i < fresh.size(); ++i) {
    // Runs after all keys are matched, so a name cannot claim the place of a device whose own key
    // comes later in the listing.
    for (size_t d = 0; d < devices.size() && !done[i]; ++d) {
      if (!devices[d].present && strcasecmp(devices[d].name.c_str(), fresh[i].name.c_str()) == 0) {
        devices[d].key = fresh[i].key;
        devices[d].present = true;
        placed[i] = {d, true};
        done[i] = true;
      }
    }
  }
  const size_t before = devices.size();
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (done[i]) {
      continue;
    }
    // With A and B kept and C and B fresh, B stays 1, C gets 2 and A keeps 0 as absent.
    placed[i] = {devices.size(), true};
    devices.push_back({fresh[i].key, fresh[i].name, true});
  }
  // The names already given stay; only the new ones give way.
  std::vector<std::string> names;
  for (const StableDevice& d : devices) {
    names.push_back(d.name);
  }
  MakeNamesUnique(names);
  for (size_t i = before; i < devices.size(); ++i) {
    devices[i].name = names[i];
  }
  return placed;
}

}  // namespace taktor::platform
