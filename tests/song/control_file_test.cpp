// The control files a song names: found beside the song without regard to case, checked, and
// made into the Roland data sets that load a module's memory images, its reset first.
#include "engine/song/control_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/data_set.h"
#include "tools/song_builder/song_builder.h"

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

// The range is not checked: at + n must not exceed the file's size.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& file, size_t at, size_t n) {
  return {file.begin() + static_cast<std::ptrdiff_t>(at),
          file.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

std::vector<uint8_t> Nibbles(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) {
    out.insert(out.end(), {static_cast<uint8_t>(b >> 4), uint8_t(b & 15)});
  }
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

// The address `units` 7-bit units past `address` (0xAABBCC).
uint32_t Plus(uint32_t address, uint32_t units) {
  const uint32_t linear = (address >> 16) << 14 | ((address >> 8) & 0x7F) << 7 | (address & 0x7F);
  const uint32_t sum = linear + units;
  return (sum >> 14) << 16 | ((sum >> 7) & 0x7F) << 8 | (sum & 0x7F);
}

struct Expected {
  uint32_t address;
  std::vector<uint8_t> data;
};

// Rows of file bytes sent as they are: `count` messages of `size` bytes from `offset` on (the
// next `stride` further) to `address` (the next `units` further).
void Row(std::vector<Expected>& out, const std::vector<uint8_t>& file, size_t offset, size_t size,
         uint32_t address, int count = 1, size_t stride = 0, uint32_t units = 0) {
  for (int i = 0; i < count; ++i) {
    out.push_back({Plus(address, i * units), Slice(file, offset + i * stride, size)});
  }
}

// The messages of each kind of file, as the modules take them (in order, the reset left out).
std::vector<Expected> ExpectedCm6(const std::vector<uint8_t>& f) {
  std::vector<Expected> e;
  Row(e, f, 0x0080, 0x17, 0x100000);                    // LA system
  Row(e, f, 0x0E34, 0xF6, 0x080000, 64, 0x100, 0x100);  // timbre memory: 08 (2i) 00
  Row(e, f, 0x0130, 0x100, 0x030110);                   // rhythm set-up, keys 24-87
  Row(e, f, 0x0230, 0x54, 0x030310);                    // keys 88-108
  Row(e, f, 0x00A0, 0x90, 0x030000);                    // patch temporary
  Row(e, f, 0x0284, 0xF6, 0x040000, 8, 0xF6, 0xF6);     // timbre temporary
  Row(e, f, 0x0A34, 0x80, 0x050000, 8, 0x80, 0x80);     // patch memory: 05 i 00
  Row(e, f, 0x4E34, 0x7E, 0x500000);                    // PCM patch temporary
  Row(e, f, 0x4EB2, 0x98, 0x510000, 16, 0x98, 0x98);    // PCM patch memory
  Row(e, f, 0x5832, 0x11, 0x520000);                    // PCM system
  return e;
}

std::vector<Expected> ExpectedMt32(const std::vector<uint8_t>& f) {
  std::vector<Expected> e;
  Row(e, f, 0x0080, 0x17, 0x100000);
  Row(e, f, 0x0FE0, 0xF6, 0x080000, 64, 0x100, 0x100);
  Row(e, f, 0x0130, 0x100, 0x030110);
  Row(e, f, 0x00A0, 0x90, 0x030000);
  Row(e, f, 0x0230, 0xF6, 0x040000, 8, 0xF6, 0xF6);
  Row(e, f, 0x09E0, 0x80, 0x050000, 8, 0x80, 0x80);
  Row(e, f, 0x0DE0, 0x80, 0x050000, 4, 0x80, 0x80);  // the user patch area, after them
  return e;
}

// A GS part block of record `r` (0x7A bytes), nibble by nibble as the module's map lists it.
std::vector<uint8_t> PartBlock(const std::vector<uint8_t>& r) {
  std::vector<uint8_t> n;
  auto bytes = [&](std::initializer_list<int> at) {
    for (int a : at) {
      const std::vector<uint8_t> two = Nibbles({r[a]});
      n.insert(n.end(), two.begin(), two.end());
    }
  };
  bytes({0x00, 0x01});
  for (int k = 0; k < 4; ++k) {
    n.push_back(static_cast<uint8_t>((r[3 + 4 * k] & 1) << 3 | (r[4 + 4 * k] & 1) << 2 |
                                     (r[5 + 4 * k] & 1) << 1 | (r[6 + 4 * k] & 1)));
  }
  bytes({0x02});
  n.push_back(static_cast<uint8_t>((r[0x13] & 1) * 8 + (r[0x15] & 3) * 2 + (r[0x15] ? 1 : 0)));
  n.push_back(r[0x14] & 3);
  bytes({0x16});
  n.push_back(r[0x17] & 15);
  n.push_back(r[0x18] & 15);
  bytes({0x19, 0x1C, 0x1B, 0x1A, 0x1D, 0x1E});
  bytes({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A});
  n.insert(n.end(), 4, 0);
  bytes({0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36});
  bytes({0x1F, 0x20});
  for (int g = 0; g < 6; ++g) {
    const int d = 0x37 + 11 * g;
    bytes({d, d + 1, d + 2});
    n.insert(n.end(), {static_cast<uint8_t>(g == 2 || g == 3 ? 4 : 0), 0});
    bytes({d + 3, d + 4, d + 5, d + 6, d + 7, d + 8, d + 9, d + 10});
  }
  EXPECT_EQ(n.size(), 224u);
  return n;
}

std::vector<Expected> ExpectedGsd(const std::vector<uint8_t>& f) {
  std::vector<Expected> e;
  Row(e, f, 0x20, 4, 0x400000);           // master tune
  Row(e, f, 0x24, 1, 0x400004, 3, 1, 1);  // master volume, key shift, pan
  Row(e, f, 0x27, 1, 0x400130, 7, 1, 1);  // reverb
  Row(e, f, 0x2E, 1, 0x400138, 8, 1, 1);  // chorus
  auto record = [&](int part) { return Slice(f, 0x36 + part * 0x7A, 0x7A); };
  std::vector<uint8_t> reserve;
  for (int part : {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}) {
    reserve.push_back(record(part)[0x79]);
  }
  e.push_back({0x400110, reserve});
  for (int part = 0; part < 16; ++part) {
    const uint32_t block = part == 9 ? 0 : part < 9 ? part + 1 : part;
    const std::vector<uint8_t> n = PartBlock(record(part));
    const uint32_t address = Plus(0x480000, 0x90 + 0xE0 * block);
    e.push_back({address, {n.begin(), n.begin() + 128}});
    e.push_back({Plus(address, 0x80), {n.begin() + 128, n.end()}});
  }
  for (int map = 0; map < 2; ++map) {
    for (int parameter = 0; parameter < 4; ++parameter) {  // level, pan, reverb, chorus
      std::vector<uint8_t> keys(128, 0);
      for (int key = 27; key <= 108; ++key) {
        keys[key] = f[0x7D6 + map * 0x14C + (key - 27) * 4 + parameter];
      }
      const std::vector<uint8_t> n = Nibbles(keys);
      for (int half = 0; half < 2; ++half) {
        const uint32_t high = 2 + 2 * parameter + half + 0x10 * map;
        e.push_back({0x490000 | high << 8, {n.begin() + 128 * half, n.begin() + 128 * (half + 1)}});
      }
    }
  }
  return e;
}

// Pattern files (every byte a function of its offset) give exactly the messages the modules
// take: each address, each length, and which file bytes each carries (nibbled in the GS part
// blocks and drum arrays), in order, every checksum right.
TEST(ControlFileMessages, PatternFilesGiveEveryMessageOfTheirModules) {
  const struct {
    ControlKind kind;
    ControlFileKind named;
    uint8_t model;
    std::vector<Expected> (*expected)(const std::vector<uint8_t>&);
  } cases[] = {{ControlKind::kCm6, CONTROL_CM6, 0x16, ExpectedCm6},
               {ControlKind::kMt32, CONTROL_CM6, 0x16, ExpectedMt32},
               {ControlKind::kGsd, CONTROL_GSD, 0x42, ExpectedGsd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ControlFileBuilder builder(c.kind);
    if (c.kind == ControlKind::kGsd) {
      builder.Set(0x36 + 9 * 0x7A, {0xFF, 0x80});  // part data may hold any byte: it is nibbled
    }
    const std::vector<uint8_t> file = builder.Build();
    std::vector<DataSet> sets = DataSets(file, c.named);
    ASSERT_FALSE(sets.empty());
    EXPECT_TRUE(sets.front().reset);
    sets.erase(sets.begin());
    const std::vector<Expected> expected = c.expected(file);
    ASSERT_EQ(sets.size(), expected.size());
    for (size_t i = 0; i < sets.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "message " << i);
      EXPECT_EQ(sets[i].model, c.model);
      EXPECT_EQ(sets[i].address, expected[i].address);
      EXPECT_EQ(sets[i].data, expected[i].data);
    }
  }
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
