// Files from the SMF writer, read back by an independent reader.
#include "platform/devices/smf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/smf_reader.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using test::SmfEvent;
using test::SmfFile;

SmfFile ReadBack(const SmfWriter& w) {
  SmfFile file;
  std::string error;
  EXPECT_TRUE(test::ReadSmf(w.Bytes(), &file, &error)) << error;
  return file;
}

std::vector<SmfEvent> MessagesOf(const std::vector<SmfEvent>& track) {
  std::vector<SmfEvent> out;
  for (const SmfEvent& e : track) {
    if (!e.meta) out.push_back(e);
  }
  return out;
}

TEST(AppendVarLen, EncodesSevenBitGroupsHighFirst) {
  const struct {
    uint32_t value;
    Bytes encoded;
  } cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    Bytes out;
    AppendVarLen(out, c.value);
    EXPECT_EQ(out, c.encoded) << c.value;
  }
}

TEST(SmfWriter, MessagesOfEveryKindReadBackAtTheirTicks) {
  SmfWriter w(480);
  const int conductor = w.AddTrack();
  const int music = w.AddTrack();
  w.Tempo(conductor, 0, 600000);
  const struct {
    uint32_t tick;
    Bytes message;
  } sent[] = {
      {0, {0xC0, 0x05}},
      {0, {0x90, 0x3C, 0x40}},
      {10, {0x90, 0x3E, 0x40}},  // same status again: written in full, read back in full
      {130, {0x80, 0x3C, 0x40}},
      {200, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
      {200, {0xFF}},                // System Reset cannot stand plainly in a file: escaped
      {20000, {0xE0, 0x00, 0x40}},  // a delta needing three bytes
  };
  for (const auto& s : sent) w.Message(music, s.tick, s.message.data(), s.message.size());

  const SmfFile file = ReadBack(w);
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.division, 480);
  ASSERT_EQ(file.tracks.size(), 2u);
  EXPECT_EQ(test::FirstTempo(file), 600000u);
  const std::vector<SmfEvent> got = MessagesOf(file.tracks[1]);
  ASSERT_EQ(got.size(), std::size(sent));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].tick, sent[i].tick) << i;
    EXPECT_EQ(got[i].message, sent[i].message) << i;
  }
  for (const auto& track : file.tracks) {
    ASSERT_FALSE(track.empty());
    EXPECT_TRUE(track.back().meta);
    EXPECT_EQ(track.back().metaType, 0x2F);
  }
  EXPECT_EQ(file.tracks[1].back().tick, 20000u);
}

TEST(SmfWriter, EarlierTickIsTakenAsTheLastOne) {
  SmfWriter w(96);
  const int t = w.AddTrack();
  const Bytes on = {0x90, 0x40, 0x40};
  w.Message(t, 50, on.data(), on.size());
  w.Message(t, 20, on.data(), on.size());
  const std::vector<SmfEvent> got = MessagesOf(ReadBack(w).tracks[0]);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].tick, 50u);
  EXPECT_EQ(w.LastTick(t), 50u);
}

TEST(SmfWriter, MetaEventsKeepTypeAndData) {
  SmfWriter w(96);
  const int t = w.AddTrack();
  const Bytes text = {'s', 'o', 'n', 'g'};
  w.Meta(t, 7, 0x03, text.data(), text.size());
  const SmfFile file = ReadBack(w);
  ASSERT_EQ(file.tracks[0].size(), 2u);
  EXPECT_EQ(file.tracks[0][0].metaType, 0x03);
  EXPECT_EQ(file.tracks[0][0].metaData, text);
  EXPECT_EQ(file.tracks[0][0].tick, 7u);
}

TEST(SmfWriter, WriteFileReplacesTheFileAndLeavesNoTemporary) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("smf_writer_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.mid").string();
  SmfWriter w(96);
  const int t = w.AddTrack();
  const Bytes on = {0x91, 0x30, 0x50};
  ASSERT_TRUE(w.WriteFile(path));
  w.Message(t, 5, on.data(), on.size());
  ASSERT_TRUE(w.WriteFile(path));
  SmfFile file;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(path, &file, &error)) << error;
  ASSERT_EQ(MessagesOf(file.tracks[0]).size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_FALSE(w.WriteFile((dir / "missing" / "out.mid").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace taktor::platform
