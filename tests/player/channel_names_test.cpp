// The instrument names of the channel panel and the stems, and the channels a rendered song's
// MIDI file plays, read from bytes built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/core/channels/channel_usage.h"
#include "player/core/channels/instrument_names.h"

namespace taktor::player {
namespace {

TEST(InstrumentNames, GeneralMidiGsVariationsAndDrums) {
  struct Case {
    uint8_t program, bank;
    bool drums;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, false, "Acoustic Grand Piano"},
      {0xFF, 0xFF, false, "Acoustic Grand Piano"},
      {127, 0, false, "Gunshot"},
      {4, 8, false, "Detuned EP 1"},
      {25, 16, false, "Mandolin"},
      {25, 99, false, "Steel Guitar"},
      {40, 0, true, "Drums"},
      {0x83, 0, false, "Honky-tonk Piano"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstrumentName(c.program, c.bank, c.drums), c.name) << int(c.program);
  }
  EXPECT_EQ(FileNamePart("Acoustic Grand Piano"), "Acoustic-Grand-Piano");
  EXPECT_EQ(FileNamePart("60's E.Piano"), "60-s-E.Piano");
  EXPECT_EQ(FileNamePart("Bass & Lead"), "Bass-Lead");
  EXPECT_EQ(FileNamePart(" /x/ "), "x");
}

// A format 1 file of tracks, each a port (meta 21) with its events.
std::vector<uint8_t> Smf(const std::vector<std::vector<uint8_t>>& tracks) {
  std::vector<uint8_t> out = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(tracks.size()), 0, 48};
  for (const std::vector<uint8_t>& t : tracks) {
    const auto n = static_cast<uint32_t>(t.size());
    out.insert(out.end(),
               {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

TEST(ChannelUse, ChannelsWithNotesAndTheirInstrumentAtTheFirstNote) {
  const std::vector<uint8_t> portA = {
      0,    0xFF, 0x21, 1,    0,  // port A
      0,    0xB1, 0,    8,        // A2: bank 8,
      0,    0xC1, 4,              // program 4
      0,    0x91, 60,   100,      // its first note
      0,    0xC1, 5,              // a later program is not the stem's
      0,    0xB3, 7,    100,      // A4: a controller only
      0,    0x99, 36,   0,        // A10: a note-on of velocity 0 strikes nothing
      0x81, 0x00, 0xFF, 0x2F, 0};
  const std::vector<uint8_t> portB = {
      0, 0xFF, 0x21, 1, 1,  // port B
                            // B2 set to a drum map: F0 41 10 42 12 40 12 15 01 19 F7
      0, 0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x19, 0xF7, 0, 0x91, 40, 90, 0,
      0x90, 41, 90, 0, 0xFF, 0x2F, 0};
  const std::vector<uint8_t> file = Smf({portA, portB});
  const auto use = ReadChannelUse(file.data(), file.size());
  for (int c = 0; c < 32; ++c) {
    const bool plays = c == 1 || c == 16 || c == 17;
    EXPECT_EQ(use[c].notes, plays) << c;
  }
  EXPECT_EQ(use[1].program, 4);
  EXPECT_EQ(use[1].bankMsb, 8);
  EXPECT_FALSE(use[1].drums);
  EXPECT_TRUE(use[17].drums);
  EXPECT_FALSE(use[16].drums);
  EXPECT_EQ(use[16].program, 0xFF);
  const std::vector<uint8_t> notMidi = {'R', 'C', 'M', '-'};
  EXPECT_FALSE(ReadChannelUse(notMidi.data(), notMidi.size())[0].notes);
}

}  // namespace
}  // namespace taktor::player
