// Where the MIDI Mapper forwards: each step of its order, and the system's mapper at work.
#include "platform/midi/handles/midi_mapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/midi/recorder/midi_recorder_device.h"
#include "platform/midi/synth/builtin_synth_device.h"
#include "platform/midi_out.h"
#include "tests/devices/device_test_env.h"
#include "tools/smf_reader/smf_reader.h"

namespace taktor::platform {
namespace {

using test_env::ScopedEnv;
using test_env::TempConfig;

// A case's expected value is an index into its list. The through port sits at 0 here, so a default
// pick that failed to pass it over would give 0 instead of 1.
const std::vector<MapperCandidate> kWithPorts = {
    {"Midi Through Port-0", DeviceKind::kThroughPort}, {"UM-ONE MIDI 1", DeviceKind::kHardwarePort},
    {"SC-8850:Part A", DeviceKind::kHardwarePort},     {kBuiltinSynthName, DeviceKind::kSynth},
    {kMidiRecorderName, DeviceKind::kRecorder},
};
// The synth is at 1, behind the through port, so a result of 0 would mean that the through port
// had been taken for hardware.
const std::vector<MapperCandidate> kThroughOnly = {
    {"Midi Through Port-0", DeviceKind::kThroughPort},
    {kBuiltinSynthName, DeviceKind::kSynth},
    {kMidiRecorderName, DeviceKind::kRecorder},
};
// A recorder is not picked by default: with nothing else in the list and nothing named, the result
// is -1.
const std::vector<MapperCandidate> kRecorderOnly = {{kMidiRecorderName, DeviceKind::kRecorder}};
// Programs' ports listed first (a monitor that only listens, a JACK client's input), then a
// JACK physical port, then a hardware port.
const std::vector<MapperCandidate> kEveryKind = {
    {"aseqdump:aseqdump", DeviceKind::kPort},
    {"Midi Through Port-0", DeviceKind::kThroughPort},
    {"monitor:midi_in", DeviceKind::kPort},
    {"system:midi_playback_1", DeviceKind::kPhysicalPort},
    {"UM-ONE MIDI 1", DeviceKind::kHardwarePort},
    {kBuiltinSynthName, DeviceKind::kSynth},
    {kMidiRecorderName, DeviceKind::kRecorder},
};
// The physical port stands second, so a pick by position alone would give 0 and show up against
// the expected 1.
const std::vector<MapperCandidate> kNoHardware = {
    {"monitor:midi_in", DeviceKind::kPort},
    {"system:midi_playback_1", DeviceKind::kPhysicalPort},
    {kBuiltinSynthName, DeviceKind::kSynth},
};
// Left to the defaults, both programs' ports are skipped and the synth at 2 is picked; naming
// monitor:midi_in picks 1.
const std::vector<MapperCandidate> kProgramsOnly = {
    {"aseqdump:aseqdump", DeviceKind::kPort},
    {"monitor:midi_in", DeviceKind::kPort},
    {kBuiltinSynthName, DeviceKind::kSynth},
};
// Listed earlier and gone now: passed over, by name as well.
const std::vector<MapperCandidate> kHardwareGone = {
    {"UM-ONE MIDI 1", DeviceKind::kHardwarePort, false},
    {"system:midi_playback_1", DeviceKind::kPhysicalPort},
    {kBuiltinSynthName, DeviceKind::kSynth},
};

// One row of the table: the two ways to name a device, the list to choose from, and the index that
// must come out, or -1 for no device. The list is held by pointer, so it has to outlive the test
// run, as the constants above do.
struct MapperCase {
  const char* name;
  const char* setting;  // [MIDI Mapper] Device=, nullptr for none
  const char* env;      // TAKTOR_MIDI_DEVICE, nullptr for unset
  const std::vector<MapperCandidate>* devices;
  int expected;
};

class MapperOrder : public ::testing::TestWithParam<MapperCase> {};

TEST_P(MapperOrder, PicksTheDeviceOfTheFirstStepThatNamesOne) {
  const MapperCase& c = GetParam();
  TempConfig config("mapper");
  // Only nullptr skips the write. An empty string is still stored, so EmptySettingIsNoSetting
  // checks a setting that is present but blank.
  if (c.setting) {
    ASSERT_TRUE(config.Set("MIDI Mapper", "Device", c.setting));
  }
  // Set up for the null rows too, so that a value inherited from the shell that runs the tests
  // cannot decide the result.
  ScopedEnv env("TAKTOR_MIDI_DEVICE", c.env);
  EXPECT_EQ(ResolveMapperTarget(*c.devices), c.expected);
}

// A name that matches nothing falls through to the next step. For example, "00002" has five digits
// and picks index 2, while "000002" is neither an id nor a device's name, so the first hardware
// port, index 1, is taken. With both sources set, the first row has the setting naming 4 and the
// environment naming 1, and 1 wins.
const MapperCase kCases[] = {
    {"EnvironmentWinsOverTheSetting", "midi recorder", "UM-ONE MIDI 1", &kWithPorts, 1},
    {"SettingByName", "midi recorder", nullptr, &kWithPorts, 4},
    {"SettingById", "2", nullptr, &kWithPorts, 2},
    {"EnvironmentNamingNoDeviceFallsToTheSetting", "Built-in Synth", "Gone Port", &kWithPorts, 3},
    {"EnvironmentByName", nullptr, "SC-8850:Part A", &kWithPorts, 2},
    {"EnvironmentById", nullptr, "4", &kWithPorts, 4},
    {"EnvironmentIdOutOfRangeFallsToFirstPort", nullptr, "9", &kWithPorts, 1},
    {"IdOfFiveDigitsWithLeadingZeros", nullptr, "00002", &kWithPorts, 2},
    {"SixDigitsAreNoId", nullptr, "000002", &kWithPorts, 1},
    {"ASignedNumberIsNoId", nullptr, "+2", &kWithPorts, 1},
    {"ANumberWithBlanksIsNoId", nullptr, " 2", &kWithPorts, 1},
    {"FirstPortPassesOverMidiThrough", nullptr, nullptr, &kWithPorts, 1},
    {"NoHardwareGivesTheSynth", nullptr, nullptr, &kThroughOnly, 1},
    {"EmptySettingIsNoSetting", "", nullptr, &kThroughOnly, 1},
    {"NothingToForwardTo", nullptr, nullptr, &kRecorderOnly, -1},
    {"HardwarePortFirst", nullptr, nullptr, &kEveryKind, 4},
    {"ThenAJackPhysicalPort", nullptr, nullptr, &kNoHardware, 1},
    {"NeverAProgramsPort", nullptr, nullptr, &kProgramsOnly, 2},
    {"AProgramsPortWhenNamed", nullptr, "monitor:midi_in", &kProgramsOnly, 1},
    {"AGonePortIsPassedOver", nullptr, nullptr, &kHardwareGone, 1},
    {"AGonePortNamedIsPassedOver", "UM-ONE MIDI 1", nullptr, &kHardwareGone, 1},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Steps, MapperOrder, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Looks for an exact match of the product name and passes over ids whose caps cannot be read.
int FindDevice(MidiOutSystem& system, const std::string& name) {
  const uint16_t n = system.NumDevs();
  for (uint16_t id = 0; id < n; ++id) {
    MidiOutCaps caps;
    if (system.GetDevCaps(id, &caps) == MIDI_OK && name == caps.productName) {
      return id;
    }
  }
  // Negative, so it cannot be mistaken for an id, which runs from 0 up.
  return -2;
}

// The recorder is the target because its file can be read back, which shows what the mapper really
// passed on.
TEST(SystemMapper, ForwardsToTheDeviceItNames) {
  TempConfig config("mapper_system");
  const std::string file = config.Path("mapped.mid");
  ASSERT_TRUE(config.Set("MIDI Recorder", "File", file));
  ASSERT_TRUE(config.Set("MIDI Mapper", "Device", kMidiRecorderName));
  MidiOutSystem& system = SystemMidiOut();
  ASSERT_GE(FindDevice(system, kMidiRecorderName), 0);

  EXPECT_EQ(MapperTargetName(), kMidiRecorderName);
  MidiOutCaps caps;
  ASSERT_EQ(system.GetDevCaps(kMidiMapperId, &caps), MIDI_OK);
  EXPECT_STREQ(caps.productName, "MIDI Mapper");

  uint16_t handle = 0;
  ASSERT_EQ(system.Open(&handle, kMidiMapperId), MIDI_OK);
  EXPECT_NE(handle, 0);
  // Running status: the second note, 0x47 0x64, has no status byte of its own and takes over 0x92
  // from the first.
  const uint8_t bytes[] = {0x92, 0x45, 0x64, 0x47, 0x64};
  MidiHeader header;
  header.data = bytes;
  header.length = sizeof bytes;
  // Sent unprepared on purpose. The exact comparison at the end also shows that this refused call
  // left no notes in the file.
  EXPECT_EQ(system.LongMsg(handle, &header), MIDIERR_UNPREPARED);
  ASSERT_EQ(system.PrepareHeader(handle, &header), MIDI_OK);
  EXPECT_EQ(system.LongMsg(handle, &header), MIDI_OK);
  EXPECT_EQ(system.UnprepareHeader(handle, &header), MIDI_OK);
  EXPECT_EQ(header.flags & kHeaderPrepared, 0u);
  ASSERT_EQ(system.Close(handle), MIDI_OK);
  EXPECT_EQ(system.Close(handle), MMSYSERR_INVALHANDLE);

  test::SmfFile smf;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(file, &smf, &error)) << error;
  ASSERT_EQ(smf.tracks.size(), 2u);
  std::vector<std::vector<uint8_t>> got;
  // Meta events, such as the end of track that closes every track, are not messages that were
  // sent.
  for (const auto& e : smf.tracks[1]) {
    if (!e.meta) {
      got.push_back(e.message);
    }
  }
  // The one long message comes back as two short ones, each with its status byte written out.
  EXPECT_EQ(got, (std::vector<std::vector<uint8_t>>{{0x92, 0x45, 0x64}, {0x92, 0x47, 0x64}}));
}

TEST(SystemMapper, WithoutSettingsForwardsToHardwareOrTheSynth) {
  TempConfig config("mapper_default");
  ScopedEnv env("TAKTOR_MIDI_DEVICE", nullptr);
  // Keeps a JACK server running on the machine from adding ports to the list.
  ScopedEnv server("JACK_DEFAULT_SERVER", "taktor-no-such-server");
  MidiOutSystem& system = SystemMidiOut();
  const uint16_t n = system.NumDevs();
  const std::string target = MapperTargetName();
  bool synthListed = false;
  for (uint16_t id = 0; id < n; ++id) {
    MidiOutCaps caps;
    ASSERT_EQ(system.GetDevCaps(id, &caps), MIDI_OK);
    // The conversion to std::string makes this a comparison of text, not of addresses.
    synthListed = synthListed || kBuiltinSynthName == std::string(caps.productName);
  }
  if (access("/dev/snd/seq", F_OK) != 0) {
    // No ALSA sequencer and no JACK server: nothing but the synth to forward to.
    EXPECT_EQ(target, synthListed ? kBuiltinSynthName : "");
  } else {
    // Which ports ALSA lists depends on the machine, so only the targets that must not be chosen
    // are checked.
    EXPECT_NE(target, kMidiRecorderName);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(target.rfind("Midi Through", 0), std::string::npos) << target;
  }
}

TEST(SystemDevices, BadIdsAndHandlesAreRefused) {
  MidiOutSystem& system = SystemMidiOut();
  const uint16_t n = system.NumDevs();
  MidiOutCaps caps;
  uint16_t handle = 0;
  // Ids run from 0 to n - 1, which makes n the first one out of range.
  EXPECT_EQ(system.GetDevCaps(n, &caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(system.GetDevCaps(-2, &caps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(system.Open(&handle, n), MMSYSERR_BADDEVICEID);
  MidiHeader header;
  // The handle is checked before the header: this header is never prepared, yet LongMsg answers
  // with the invalid handle and not with MIDIERR_UNPREPARED. The values must not be open handles,
  // so a test that leaves one open could upset this loop.
  for (uint16_t bad : {uint16_t{0}, uint16_t{1}, uint16_t{999}}) {
    EXPECT_EQ(system.PrepareHeader(bad, &header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(system.LongMsg(bad, &header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(system.UnprepareHeader(bad, &header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(system.Close(bad), MMSYSERR_INVALHANDLE);
  }
}

}  // namespace
}  // namespace taktor::platform
