// Which devices ports A and B play on: the command line's names and ids, else the player's own
// mapping from Taktor.ini, else the MIDI Mapper; and which reset messages each port gets.
#include "cli/port_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"

namespace taktor::cli {
namespace {

using platform::testing::ManualTime;
using platform::testing::RecordingMidiOut;

TaktorDeviceRecord Record(int16_t id, const char* name) {
  TaktorDeviceRecord r{};
  r.id = id;
  std::strncpy(r.name, name, sizeof r.name - 1);
  return r;
}

// Two devices of one name, one of another spelling: the mapping rules tell them apart.
const std::vector<TaktorDeviceRecord> kDevices = {
    Record(DEVICE_ID_MAPPER, "MIDI Mapper"),
    Record(0, "Synth"),
    Record(1, "Port X"),
    Record(2, "port x"),
    Record(3, "Port X"),
    Record(4, "12"),
    Record(0x1000, "S-MPU #1 A"),
    Record(5, "S-MPU MIDI Out B Port"),
};

class PortChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "taktor-ports-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", dir_.c_str(), 1);
    midi_.Install();
  }
  void TearDown() override {
    unsetenv("TAKTOR_CONFIG_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A null value removes the key.
  static void SetIni(const char* section, const char* key, const char* value) {
    const bool written = platform::WritePrivateProfileString(section, key, value, "Taktor.ini");
    if (value != nullptr) {
      ASSERT_TRUE(written);
    }
  }

  std::filesystem::path dir_;
  ManualTime time_;
  RecordingMidiOut midi_{time_};
};

TEST_F(PortChoiceTest, PortsNotGivenMapAsThePlayerMapsThem) {
  struct Case {
    const char* portA;  // [OutPort] Port A, nullptr = not set
    const char* portB;
    int16_t idA, idB;
    uint32_t resetsA, resetsB;
  };
  // Reset choices per device name, as the port setup dialog stores them.
  const Case cases[] = {
      {nullptr, nullptr, DEVICE_ID_MAPPER, DEVICE_ID_MAPPER, 0, 0},
      {"Synth", "S-MPU #1 A", 0, 0x1000, RESET_GS, 0},
      // Exact comparison, and the last of equal names wins (the settings keys of the two
      // spellings are one key).
      {"Port X", "port x", 3, 2, RESET_GM, RESET_GM},
      // A device that is gone: the mapper plays, with the resets chosen for the port's device.
      {"Gone", "PORT X", DEVICE_ID_MAPPER, DEVICE_ID_MAPPER, RESET_ALL_CONTROLLERS, RESET_GM},
  };
  SetIni("OutPort", "Synth", "1, 0, 0");
  SetIni("OutPort", "Port X", "0, 1, 0");
  SetIni("OutPort", "Gone", "0, 0, 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portA ? c.portA : "<unset>");
    SetIni("OutPort", "Port A", c.portA);
    SetIni("OutPort", "Port B", c.portB);
    PortChoice choice;
    std::string error;
    ASSERT_TRUE(ChoosePorts(PortRequest{}, kDevices, &choice, &error)) << error;
    EXPECT_EQ(choice.id[0], c.idA);
    EXPECT_EQ(choice.id[1], c.idB);
    EXPECT_EQ(choice.resetMask[0], c.resetsA);
    EXPECT_EQ(choice.resetMask[1], c.resetsB);
    if (c.idA == DEVICE_ID_MAPPER) {
      EXPECT_EQ(choice.name[0], "MIDI Mapper");
    }
  }
}

TEST_F(PortChoiceTest, PortsGivenByIdOrNameTakeTheDevicesOwnResets) {
  SetIni("OutPort", "Port A", "Synth");
  SetIni("OutPort", "Port X", "1, 1, 0");
  SetIni("OutPort", "S-MPU #1 A", "0, 0, 1");
  struct Case {
    std::string given;
    int16_t id;
    uint32_t resets;
  };
  const Case cases[] = {
      {"1", 1, RESET_GS | RESET_GM},  // ids in decimal, as `devices` lists them
      {"-1", DEVICE_ID_MAPPER, 0},
      {"4096", 0x1000, RESET_ALL_CONTROLLERS},
      {"Port X", 1, RESET_GS | RESET_GM},  // the exact name first
      {"port x", 2, RESET_GS | RESET_GM},
      {"PORT X", 1, RESET_GS | RESET_GM},         // else without regard to case
      {"12", 4, 0},                               // no device has id 12: the name
      {"0x1000", 0x1000, RESET_ALL_CONTROLLERS},  // or in hexadecimal
      {"0x1001", 5, 0},                           // an S-MPU id reached through its port's name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    PortRequest request;
    request.device[1] = c.given;
    PortChoice choice;
    std::string error;
    ASSERT_TRUE(ChoosePorts(request, kDevices, &choice, &error)) << error;
    EXPECT_EQ(choice.id[0], 0) << "port A still follows the settings";
    EXPECT_EQ(choice.id[1], c.id);
    EXPECT_EQ(choice.resetMask[1], c.resets);
  }
}

TEST_F(PortChoiceTest, ResetFlagsOnTheCommandLineReplaceEveryChoice) {
  SetIni("OutPort", "Port A", "Synth");
  SetIni("OutPort", "Synth", "1, 1, 1");
  PortRequest request;
  request.device[1] = "Port X";
  request.resetMaskGiven = true;
  request.resetMask = RESET_GM;
  PortChoice choice;
  std::string error;
  ASSERT_TRUE(ChoosePorts(request, kDevices, &choice, &error)) << error;
  EXPECT_EQ(choice.resetMask[0], uint32_t{RESET_GM});
  EXPECT_EQ(choice.resetMask[1], uint32_t{RESET_GM});
}

TEST_F(PortChoiceTest, AnUnknownDeviceIsRefusedWithTheListOfValidOnes) {
  for (const std::string given : {"Nope", "7", "Synt"}) {
    SCOPED_TRACE(given);
    PortRequest request;
    request.device[0] = given;
    PortChoice choice;
    std::string error;
    EXPECT_FALSE(ChoosePorts(request, kDevices, &choice, &error));
    EXPECT_NE(error.find("no output device '" + given + "' on port A"), std::string::npos) << error;
    for (const TaktorDeviceRecord& r : kDevices) {
      const std::string line = "  " + std::to_string(r.id) + "\t" + r.name;
      EXPECT_NE(error.find(line), std::string::npos) << error;
    }
  }
  PortRequest request;
  request.device[1] = "Synth";
  PortChoice choice;
  std::string error;
  EXPECT_FALSE(ChoosePorts(request, {}, &choice, &error));
  EXPECT_NE(error.find("lists no devices"), std::string::npos) << error;
}

}  // namespace
}  // namespace taktor::cli
