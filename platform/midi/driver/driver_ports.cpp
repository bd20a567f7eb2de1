// The registry of driver ports: a short list under a mutex, read when the device list is built.
#include "platform/midi/driver/driver_ports.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/midi_out.h"

namespace taktor::platform {
namespace {

class DriverPort : public OutputDevice {
 public:
  explicit DriverPort(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const override { return name_; }
  DeviceKind Kind() const override { return DeviceKind::kDriverPort; }
  // Refuses every open and leaves `session` untouched, so a caller must check the result before
  // using it.
  uint16_t Open(std::unique_ptr<OutputSession>* /*session*/) override { return MMSYSERR_ALLOCATED; }

 private:
  std::string name_;
};

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<OutputDevice>> devices;
};

// Built on the first call, so a port can be added even while other static objects are still being
// initialized.
Registry& Ports() {
  static Registry registry;
  return registry;
}

}  // namespace

void AddDriverPort(const char* name) {
  Registry& r = Ports();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.devices.push_back(std::make_shared<DriverPort>(name));
}

void RemoveDriverPort(const char* name) {
  Registry& r = Ports();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Drops every entry of that name, duplicates included; a name that is not listed changes
  // nothing. Devices still held through a shared_ptr elsewhere live on.
  r.devices.erase(std::remove_if(r.devices.begin(), r.devices.end(),
                                 [&](const auto& d) { return d->Name() == name; }),
                  r.devices.end());
}

std::vector<std::shared_ptr<OutputDevice>> DriverPorts() {
  Registry& r = Ports();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Returns a copy, so callers walk the list without holding the mutex.
  return r.devices;
}

namespace {
std::vector<MidiPortListing> ListDriverPorts() {
  std::vector<MidiPortListing> ports;
  for (auto& port : DriverPorts()) {
    // The key must be built before the move below empties `port`; that move touches only the
    // copied list, not the registry.
    const std::string key = "driver:" + port->Name();
    ports.push_back(FixedListing(key, std::move(port)));
  }
  return ports;
}
}  // namespace

const MidiBackend kDriverPortsBackend = {"driver ports", AlwaysThere, ListDriverPorts};

}  // namespace taktor::platform
