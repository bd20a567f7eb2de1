// The device list's back ends: the program's own devices before the system's ports, in the
// order that gives the ids, and a back end that cannot be listed says why.
#include "platform/midi/handles/midi_backends.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/midi/driver/driver_ports.h"
#include "tests/devices/device_test_env.h"

namespace taktor::platform {
namespace {

using test_env::ScopedEnv;
using test_env::TempConfig;

// The part of a key before its first ':' ("alsa:x" -> "alsa"; "synth" stays).
std::string Kind(const std::string& key) {
  return key.substr(0, key.find(':'));
}

TEST(MidiBackends, OwnDevicesComeFirstThenTheSystemsPortsBySystem) {
  TempConfig config("midi-backends-order");
  ScopedEnv noJack("JACK_DEFAULT_SERVER", ("taktor-none-" + std::to_string(getpid())).c_str());
  AddDriverPort("Driver Out A");
  AddDriverPort("Driver Out B");
  const std::vector<MidiPortListing> listed = ListAllBackends();
  RemoveDriverPort("Driver Out A");
  RemoveDriverPort("Driver Out B");

  std::vector<std::string> names;
  for (const MidiBackend* backend : MidiBackends()) {
    names.push_back(backend->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Built-in Synth", "MIDI Recorder", "driver ports",
                                             "ALSA", "JACK"}));

  // The program's own devices take the first places whatever the system lists; the system's
  // ports follow, ALSA's before JACK's.
  std::vector<std::string> keys;
  for (const MidiPortListing& listing : listed) {
    ASSERT_TRUE(listing.make) << listing.key;
    keys.push_back(listing.key);
  }
  ASSERT_GE(keys.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
            (std::vector<std::string>{"synth", "recorder", "driver:Driver Out A",
                                      "driver:Driver Out B"}));
  bool jackSeen = false;
  for (size_t i = 4; i < keys.size(); ++i) {
    const std::string kind = Kind(keys[i]);
    EXPECT_TRUE(kind == "alsa" || kind == "jack") << keys[i];
    EXPECT_FALSE(jackSeen && kind == "alsa") << keys[i] << " after a JACK port";
    jackSeen = jackSeen || kind == "jack";
  }
  EXPECT_EQ(listed[0].kind, DeviceKind::kSynth);
  EXPECT_EQ(listed[1].kind, DeviceKind::kRecorder);
  EXPECT_EQ(listed[2].kind, DeviceKind::kDriverPort);
  // A fixed device is the same object in every listing.
  EXPECT_EQ(listed[1].make("x"), ListAllBackends()[1].make("y"));
}

TEST(MidiBackends, ASystemThatIsNotThereSaysWhy) {
  TempConfig config("midi-backends-absent");
  ScopedEnv noJack("JACK_DEFAULT_SERVER", ("taktor-none-" + std::to_string(getpid())).c_str());
  std::vector<std::string> absent;
  for (const AbsentBackend& backend : AbsentMidiBackends()) {
    absent.push_back(backend.name + ": " + backend.reason);
  }
  struct stat st;
  const bool sequencer = stat("/dev/snd/seq", &st) == 0;
  std::vector<std::string> expected;
  if (!sequencer) {
    expected.push_back("ALSA: no ALSA sequencer (/dev/snd/seq is not there)");
  }
  if (sequencer && access("/dev/snd/seq", R_OK | W_OK) != 0) {
    expected.push_back("ALSA: the ALSA sequencer (/dev/snd/seq) cannot be used: Permission denied");
  }
  expected.push_back("JACK: no JACK server is running");
  EXPECT_EQ(absent, expected);
  for (const MidiPortListing& listing : ListAllBackends()) {
    EXPECT_NE(Kind(listing.key), "jack") << "listed without a server: " << listing.key;
  }
}

}  // namespace
}  // namespace taktor::platform
