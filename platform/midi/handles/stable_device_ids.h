// Device ids that hold for a program's whole run. A device keeps the id it was first listed
// under; one that has gone keeps its place (listed as not there) and gets it back when it
// returns, also under a new key with the same display name (an ALSA port that comes back with
// new client numbers); a new one takes the next id. So a device that comes or goes never
// renumbers the others, and an id chosen earlier still names the same device.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace taktor::platform {

struct StableDevice {
  std::string key;   // what makes it the same device in every listing
  std::string name;  // its display name, unique in the list
  bool present = true;
};

struct ListedDevice {
  std::string key;
  std::string name;  // display name as the listing gives it; made unique when it is new
};

struct Placement {
  size_t index;  // the device's place in the list: its id
  bool made;     // new in that place (or back under a new key): its device is to be made
};

// Merges a fresh listing into `devices` and returns where each entry of `fresh` went. Devices
// not in `fresh` are marked not present; new ones are added at the end, their names made unique
// in the whole list.
std::vector<Placement> MergeListing(std::vector<StableDevice>& devices,
                                    const std::vector<ListedDevice>& fresh);

}  // namespace taktor::platform
