// Device ids within one run: a device keeps its id while others come and go, gets it back when it
// returns, and a new device takes the next one. And which ALSA ports count as hardware.
#include "platform/midi/handles/stable_device_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/alsa/alsa_ports.h"

namespace taktor::platform {
namespace {

// "key=name+" for each device, "+" when present, "-" when gone.
std::string Listing(const std::vector<StableDevice>& devices) {
  std::string text;
  for (const StableDevice& d : devices) {
    text += d.key + "=" + d.name + (d.present ? "+" : "-") + " ";
  }
  return text;
}

TEST(StableDeviceIds, DevicesThatComeAndGoNeverRenumberTheOthers) {
  std::vector<StableDevice> devices;
  struct Step {
    const char* what;
    std::vector<ListedDevice> fresh;
    std::string listing;
    std::vector<size_t> places;
    std::vector<bool> made;
  };
  const Step steps[] = {
      {"first listing; equal names made unique",
       {{"a", "Port"}, {"b", "Port"}, {"synth", "Built-in Synth"}},
       "a=Port+ b=Port #2+ synth=Built-in Synth+ ",
       {0, 1, 2},
       {true, true, true}},
      {"the first goes",
       {{"b", "Port"}, {"synth", "Built-in Synth"}},
       "a=Port- b=Port #2+ synth=Built-in Synth+ ",
       {1, 2},
       {false, false}},
      {"a new one takes the next id",
       {{"b", "Port"}, {"c", "Other"}, {"synth", "Built-in Synth"}},
       "a=Port- b=Port #2+ synth=Built-in Synth+ c=Other+ ",
       {1, 3, 2},
       {false, true, false}},
      {"the first comes back in its place",
       {{"a", "Port"}, {"b", "Port"}, {"c", "Other"}, {"synth", "Built-in Synth"}},
       "a=Port+ b=Port #2+ synth=Built-in Synth+ c=Other+ ",
       {0, 1, 3, 2},
       {false, false, false, false}},
      {"every port goes",
       {{"synth", "Built-in Synth"}},
       "a=Port- b=Port #2- synth=Built-in Synth+ c=Other- ",
       {2},
       {false}},
      {"a port back under new numbers takes the place of its name",
       {{"synth", "Built-in Synth"}, {"y", "port"}, {"z", "Other"}, {"w", "Other"}},
       "y=Port+ b=Port #2- synth=Built-in Synth+ z=Other+ w=Other #2+ ",
       {2, 0, 3, 4},
       {false, true, true, true}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<Placement> placed = MergeListing(devices, step.fresh);
    EXPECT_EQ(Listing(devices), step.listing);
    ASSERT_EQ(placed.size(), step.places.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].index, step.places[i]) << i;
      EXPECT_EQ(placed[i].made, step.made[i]) << i;
    }
  }
}

TEST(AlsaPorts, OnlyAPortTypedHardwareIsHardware) {
  const struct {
    const char* name;
    unsigned type;
    DeviceKind kind;
  } cases[] = {
      // MIDI_GENERIC | HARDWARE | PORT: a USB or card MIDI port.
      {"UM-ONE:UM-ONE MIDI 1 20:0", 0x90002, DeviceKind::kHardwarePort},
      // MIDI_GENERIC | SOFTWARE | PORT: the kernel's through port.
      {"Midi Through:Midi Through Port-0 14:0", 0xA0002, DeviceKind::kThroughPort},
      // MIDI_GENERIC | APPLICATION: a program that only listens.
      {"aseqdump:aseqdump 128:0", 0x100002, DeviceKind::kPort},
      // A soft synth's port: still a program's.
      {"FLUID Synth (1234):Synth input port (1234:0) 129:0", 0x160C02, DeviceKind::kPort},
      // Not found in the port list.
      {"Gone:port 130:0", 0, DeviceKind::kPort},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AlsaPortKind(c.name, c.type), c.kind) << c.name;
  }
}

}  // namespace
}  // namespace taktor::platform
