// Port names as the device list shows them: short, readable, unique.
#include "platform/midi/device_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taktor::platform {
namespace {

// `alsa` tells whether the name came from ALSA, whose trailing "client:port" numbers are dropped.
struct NameCase {
  const char* portName;
  bool alsa;
  const char* expected;
};

TEST(DisplayPortName, DropsNumbersAndRepeatedClientNames) {
  // "Midi Through:Midi Through Port-0 14:0" loses " 14:0", then the client name, because the port
  // name repeats it. "SC-8850:Part A" keeps its client, as "Part A" alone would not tell whose
  // port it is. "x1:0" is not a pair of numbers and stays. The last row is cut to 31 bytes after
  // its numbers go.
  const NameCase cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", true, "Midi Through Port-0"},
      {"UM-ONE:UM-ONE MIDI 1 20:0", true, "UM-ONE MIDI 1"},
      {"SC-8850:Part A 24:0", true, "SC-8850:Part A"},
      {"system:midi_playback_1", false, "system:midi_playback_1"},
      {"synth:in 1:2", false, "synth:in 1:2"},  // JACK names carry no numbers to drop
      {"Client:Port x1:0", true, "Client:Port x1:0"},
      {"A very long client name:and a long port name 128:0", true,
       "A very long client name:and a l"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.portName);
    const std::string name = DisplayPortName(c.portName, c.alsa);
    EXPECT_EQ(name, c.expected);
    EXPECT_LE(name.size(), kMaxDeviceName);
  }
}

TEST(DisplayPortName, CutNeverSplitsAMultiByteCharacter) {
  // 30 ASCII letters and then "é" (two bytes): the 31-byte cut would fall inside it.
  const std::string name = std::string(30, 'x') + "\xC3\xA9" + "tail";
  EXPECT_EQ(DisplayPortName(name, false), std::string(30, 'x'));
}

TEST(MakeNamesUnique, NumbersRepeatsAndKeepsTheLimit) {
  // At the full 31 bytes there is no room for a suffix, so the repeat is cut to 28 to fit the 3
  // bytes of " #2".
  const std::string longName(31, 'p');
  std::vector<std::string> names = {"Synth", "synth", "Other", "Synth", longName, longName};
  MakeNamesUnique(names);
  // Case is ignored when looking for repeats, but each name keeps its own spelling: "synth"
  // becomes #2 and the next "Synth" #3.
  const std::vector<std::string> expected = {"Synth",    "synth #2", "Other",
                                             "Synth #3", longName,   std::string(28, 'p') + " #2"};
  EXPECT_EQ(names, expected);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_LE(names[i].size(), kMaxDeviceName);
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(names[i], names[j]);
    }
  }
}

// The second "Port" would become "Port #2", but that name is already in the list, so the number
// moves on to 3.
TEST(MakeNamesUnique, ANameThatLooksNumberedStillStaysUnique) {
  std::vector<std::string> names = {"Port", "Port #2", "Port"};
  MakeNamesUnique(names);
  EXPECT_EQ(names[0], "Port");
  EXPECT_EQ(names[1], "Port #2");
  EXPECT_EQ(names[2], "Port #3");
}

}  // namespace
}  // namespace taktor::platform
