// The control files a song names: found beside the song without regard to case, checked, and
// made into the Roland data sets that load a module's memory images, its reset first.
#include "engine/song/control_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/data_set.h"
#include "tests/support/song_builder.h"

namespace taktor::test {
namespace {

using engine::CONTROL_CM6;
using engine::CONTROL_GSD;
using engine::ControlFileKind;
using engine::ControlMessages;

// Runs the engine's conversion on control files built in memory and compares the resulting
// messages with the parts of the file they come from. DataSets cuts each message out of the shared
// byte buffer by its offset and size and decodes it; At then picks one by module address, and
// Slice and Nibbles give the data expected there. Later tests cover refused files, the stored name
// field, the search in the song's folder and reading from disk.
std::vector<DataSet> DataSets(const std::vector<uint8_t>& file, ControlFileKind kind) {
  ControlMessages out;
  const std::string problem = engine::AppendControlMessages(file.data(), file.size(), kind, 0, out);
  EXPECT_EQ(problem, "");
  std::vector<DataSet> sets;
  for (const engine::ControlMessage& m : out.messages) {
    DataSet set{};
    const std::vector<uint8_t> bytes(out.bytes.begin() + m.offset,
                                     out.bytes.begin() + m.offset + m.size);
    EXPECT_TRUE(ReadDataSet(bytes, &set));
    EXPECT_LE(set.data.size(), 256u);
    EXPECT_EQ(set.reset, m.reset);
    sets.push_back(set);
  }
  return sets;
}

// Returns the first set at the address, or null when there is none. The pointer goes into the
// caller's vector, which must outlive it and stay unchanged.
const DataSet* At(const std::vector<DataSet>& sets, uint32_t address) {
  for (const DataSet& set : sets) {
    if (set.address == address) return &set;
  }
  return nullptr;
}

// The range is not checked: at + n must not exceed the file's size.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& file, size_t at, size_t n) {
  return {file.begin() + static_cast<std::ptrdiff_t>(at),
          file.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// High nibble first: 0xFF, 0x80 becomes 0F 0F 08 00, so every result byte fits in 7 bits.
std::vector<uint8_t> Nibbles(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) out.insert(out.end(), {static_cast<uint8_t>(b >> 4), uint8_t(b & 15)});
  return out;
}

TEST(ControlFileMessages, EachFileStartsWithItsModulesResetAndNoOtherMessageIsOne) {
  // Both resets carry a checksum that brings address plus data to a multiple of 128: 0x7F + 0x01 =
  // 0x80 here, 0x40 + 0x7F + 0x41 = 0x100 for the GS one.
  const std::vector<uint8_t> laReset = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x7F,
                                        0x00, 0x00, 0x00, 0x01, 0xF7};
  const std::vector<uint8_t> gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                        0x00, 0x7F, 0x00, 0x41, 0xF7};
  const struct {
    ControlKind kind;
    ControlFileKind named;
    const std::vector<uint8_t>& reset;
  } cases[] = {{ControlKind::kCm6, CONTROL_CM6, laReset},
               {ControlKind::kMt32, CONTROL_CM6, laReset},
               {ControlKind::kGsd, CONTROL_GSD, gsReset}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> file = ControlFileBuilder(c.kind).Build();
    ControlMessages out;
    ASSERT_EQ(engine::AppendControlMessages(file.data(), file.size(), c.named, 1, out), "");
    ASSERT_GT(out.messages.size(), 1u);
    EXPECT_EQ(Slice(out.bytes, out.messages[0].offset, out.messages[0].size), c.reset);
    for (size_t i = 0; i < out.messages.size(); ++i) {
      EXPECT_EQ(out.messages[i].reset, i == 0) << i;
      EXPECT_EQ(out.messages[i].port, 1) << i;
    }
  }
}

TEST(ControlFileMessages, Cm6ImagesGoToTheLaAndPcmAddressesInBlocksOf256Bytes) {
  const std::vector<uint8_t> file = ControlFileBuilder(ControlKind::kCm6).Build();
  const std::vector<DataSet> sets = DataSets(file, CONTROL_CM6);
  // Addresses count in 7-bit bytes, file offsets in plain ones. The second rhythm block lies 256 =
  // 2 x 128 bytes on, which adds 2 to the middle address byte, 0x030110 to 0x030310, while the
  // file offset goes from 0x0130 to 0x0230.
  const struct {
    uint32_t address;
    size_t fileOffset, size;
  } expected[] = {{0x100000, 0x0080, 0x17},   // LA system
                  {0x030000, 0x00A0, 0x90},   // patch temporary, 9 parts
                  {0x030110, 0x0130, 256},    // rhythm set-up, first block
                  {0x030310, 0x0230, 84},     // its second block: the address carries in 7 bits
                  {0x050000, 0x0A34, 256},    // patch memory
                  {0x080200, 0x0F34, 0xF6},   // timbre memory, the second timbre
                  {0x510000, 0x4E94, 256},    // PCM patch memory
                  {0x520000, 0x5694, 0x11}};  // PCM system
  for (const auto& e : expected) {
    SCOPED_TRACE(e.address);
    const DataSet* set = At(sets, e.address);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->model, 0x16);
    EXPECT_EQ(set->data, Slice(file, e.fileOffset, e.size));
  }
  EXPECT_EQ(At(sets, 0x040000)->data.size(), 256u);  // timbre temporary, split

  // The MT-32 file holds the LA part only.
  const std::vector<DataSet> mt32 =
      DataSets(ControlFileBuilder(ControlKind::kMt32).Build(), CONTROL_CM6);
  EXPECT_NE(At(mt32, 0x100000), nullptr);
  for (const DataSet& set : mt32) {
    // The reset is left out because its own address, 0x7F0000, lies above the limit.
    if (!set.reset) {
      EXPECT_LT(set.address, 0x500000u) << set.address;
    }
  }
}

TEST(ControlFileMessages, GsdSystemEffectsPartsAndDrumsGoToTheGsAreas) {
  ControlFileBuilder builder(ControlKind::kGsd);
  // 0x36 + 9 * 0x7A = 0x480 is the first byte of channel index 9's record, so these two bytes head
  // the block checked at 0x480010.
  builder.Set(0x36 + 9 * 0x7A, {0xFF, 0x80});  // bulk data may hold any byte: it is nibbled
  const std::vector<uint8_t> file = builder.Build();
  const std::vector<DataSet> sets = DataSets(file, CONTROL_GSD);
  ASSERT_NE(At(sets, 0x400000), nullptr);
  EXPECT_EQ(At(sets, 0x400000)->data, Slice(file, 0x20, 7));
  EXPECT_EQ(At(sets, 0x400130)->data, Slice(file, 0x27, 7));
  EXPECT_EQ(At(sets, 0x400138)->data, Slice(file, 0x2E, 8));
  // Part 10 (channel index 9) holds the first bulk block, part 1 the second.
  ASSERT_NE(At(sets, 0x480010), nullptr);
  EXPECT_EQ(At(sets, 0x480010)->data, Nibbles(Slice(file, 0x36 + 9 * 0x7A, 0x7A)));
  EXPECT_EQ(At(sets, 0x480010)->data[0], 0x0F);
  ASSERT_NE(At(sets, 0x480204), nullptr);
  // A record of 0x7A = 122 bytes gives 244 nibbles, which fit in one message. Counted in 7 bits,
  // 0x10 + 244 = 260 = 2 x 128 + 4, so the block after 0x480010 starts at 0x480204.
  EXPECT_EQ(At(sets, 0x480204)->data, Nibbles(Slice(file, 0x36, 0x7A)));
  // The second drum set-up, its first 128 bytes as 256 nibbles.
  ASSERT_NE(At(sets, 0x490518), nullptr);
  // Sixteen part records end at 0x36 + 16 * 0x7A = 0x7D6, where the drum set-ups start. One set-up
  // is 0x14C = 332 bytes or 664 nibbles, and 664 = 5 x 128 + 24 puts the second one 0x0518 after
  // 0x490000.
  EXPECT_EQ(At(sets, 0x490518)->data, Nibbles(Slice(file, 0x7D6 + 0x14C, 128)));
  for (const DataSet& set : sets) EXPECT_EQ(set.model, 0x42);
}

TEST(ControlFileMessages, MalformedFilesAreRefusedWithTheirReasonAndAddNothing) {
  // One byte longer than the GSD size refused as short below, so that its length does not pass for
  // the cause.
  std::vector<uint8_t> rcp3(0xA71, 0);
  const std::string songSignature = "COME ON MUSIC RECOMPOSER RCP3.0";
  std::copy(songSignature.begin(), songSignature.end(), rcp3.begin());
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    ControlFileKind named;
    // Searched for as a part of the message, so the rest of the wording is free. An empty file has
    // to fail on its signature, not its length, and a bad byte has to be named by its file offset.
    const char* reason;
  } cases[] = {
      {"empty", {}, CONTROL_GSD, "signature"},
      {"a song, not a control file", rcp3, CONTROL_GSD, "signature"},
      {"cut short", ControlFileBuilder(ControlKind::kCm6).Size(0x5842).Build(), CONTROL_CM6,
       "short"},
      {"GSD cut short", ControlFileBuilder(ControlKind::kGsd).Size(0xA70).Build(), CONTROL_GSD,
       "short"},
      {"a GSD file named as CM6", ControlFileBuilder(ControlKind::kGsd).Build(), CONTROL_CM6,
       "GSD file"},
      {"a CM6 file named as GSD", ControlFileBuilder(ControlKind::kCm6).Build(), CONTROL_GSD,
       "CM6 file"},
      {"an 8-bit byte in an image", ControlFileBuilder(ControlKind::kCm6).Set(0x90, {0x80}).Build(),
       CONTROL_CM6, "0x90"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlMessages out;
    const std::string problem =
        engine::AppendControlMessages(c.file.data(), c.file.size(), c.named, 0, out);
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    // Holds even for the bad byte inside an image: the caller must not be left with a reset or
    // with part of the images.
    EXPECT_TRUE(out.messages.empty());
    EXPECT_TRUE(out.bytes.empty());
  }
  // The leeway readers give: six bytes short of the full size still load.
  const std::vector<uint8_t> shortCm6 = ControlFileBuilder(ControlKind::kCm6).Size(0x5843).Build();
  ControlMessages out;
  // The limit lies exactly here: one byte less, 0x5842, is refused above.
  EXPECT_EQ(engine::AppendControlMessages(shortCm6.data(), shortCm6.size(), CONTROL_CM6, 0, out),
            "");
}

TEST(ControlFileNames, TheStoredFieldEndsAtItsPaddingAndABlankStartNamesNoFile) {
  const struct {
    // Sixteen bytes, given with an explicit length where they contain zeros, since a plain literal
    // would end at the first one.
    std::string field;
    std::string name;
  } cases[] = {{std::string("SONG.GSD\0\0\0\0\0\0\0\0", 16), "SONG.GSD"},
               {"SONG.CM6        ", "SONG.CM6"},
               {std::string(" SONG.CM6\0\0\0\0\0\0\0", 16), ""},
               {std::string(16, '\0'), ""},
               {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"}};
  for (const auto& c : cases) {
    EXPECT_EQ(engine::ControlFileNameText(reinterpret_cast<const uint8_t*>(c.field.data())),
              c.name);
  }
}

TEST(ControlFileNames, AreFoundInTheSongsFolderWithoutRegardToCaseAndNeverOutsideIt) {
  const std::string folder = MakeTempFolder("control-file-names");
  const std::string outside = MakeTempFolder("control-file-names-outside");
  // "\x83\x41" is katakana A in Shift_JIS, "\xe3\x82\xa2" the same in UTF-8.
  for (const char* name : {"Setup.Gsd", "BOTH.CM6", "both.cm6", "\x83\x41.GSD", "\xe3\x82\xa2.GSD",
                           "\xe3\x82\xa2\xe3\x82\xa2.gsd"}) {
    // BOTH.CM6 and both.cm6 have to become two files, which takes a file system that tells case
    // apart. The content does not matter, as only names are looked up.
    WriteFileAt(folder + "/" + name, {1});
  }
  WriteFileAt(outside + "/OUT.GSD", {1});
  // Case is folded by character, not by byte: 0x61 and 0x41 are a and A in ASCII, but after 0x83
  // they complete two different katakana, so the name with 0x61 must not find the file with 0x41.
  const struct {
    std::string name;
    std::string found;  // "" = none
  } cases[] = {
      {"SETUP.GSD", "Setup.Gsd"},
      {"setup.gsd", "Setup.Gsd"},
      {"both.cm6", "both.cm6"},          // the exact name first
      {"Both.Cm6", "BOTH.CM6"},          // else the same one every time
      {"\x83\x41.gsd", "\x83\x41.GSD"},  // the name as stored before its UTF-8 form
      {"\x83\x41\x83\x41.GSD", "\xe3\x82\xa2\xe3\x82\xa2.gsd"},  // copied under UTF-8 names
      {"\x83\x61.GSD", ""},  // a Shift_JIS character's second byte is not a letter
      {"NONE.GSD", ""},
      {"../control-file-names-outside/OUT.GSD", ""},
      {"sub/OUT.GSD", ""},
      {"..", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::ControlFileLookup lookup = engine::FindControlFile(folder, c.name);
    EXPECT_EQ(lookup.path, c.found.empty() ? "" : folder + "/" + c.found);
    // Exactly one of the two is filled: a path when found, a reason when not.
    EXPECT_EQ(lookup.problem.empty(), !c.found.empty()) << lookup.problem;
  }
}

TEST(ControlFileReading, AnythingButARegularFileIsRefusedWithoutWaiting) {
  const std::string folder = MakeTempFolder("control-file-fifo");
  const std::string fifo = folder + "/SETUP.GSD";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The same object takes both refusals and then the good file, so it also shows that a refusal
  // leaves nothing behind.
  ControlMessages out;
  // A FIFO without a writer would block an ordinary open.
  EXPECT_NE(engine::AppendControlFile(fifo, CONTROL_GSD, 0, out).find("not a regular file"),
            std::string::npos);
  EXPECT_NE(engine::AppendControlFile(folder, CONTROL_GSD, 0, out), "");
  EXPECT_TRUE(out.messages.empty());

  const std::string real = ControlFileBuilder(ControlKind::kGsd).WriteIn(folder, "REAL.GSD");
  EXPECT_EQ(engine::AppendControlFile(real, CONTROL_GSD, 0, out), "");
  EXPECT_FALSE(out.messages.empty());
}

}  // namespace
}  // namespace taktor::test
