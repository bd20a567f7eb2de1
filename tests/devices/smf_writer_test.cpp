// Files from the SMF writer, read back by an independent reader.
#include "platform/formats/smf_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tools/smf_reader/smf_reader.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using test::SmfEvent;
using test::SmfFile;

// A parse failure is recorded with EXPECT, as ASSERT cannot return from a function with a result;
// the caller then goes on with whatever the reader filled in.
SmfFile ReadBack(const SmfWriter& w) {
  SmfFile file;
  std::string error;
  EXPECT_TRUE(test::ReadSmf(w.Bytes(), &file, &error)) << error;
  return file;
}

std::vector<SmfEvent> MessagesOf(const std::vector<SmfEvent>& track) {
  std::vector<SmfEvent> out;
  for (const SmfEvent& e : track) {
    if (!e.meta) {
      out.push_back(e);
    }
  }
  return out;
}

// The values sit on both sides of each change in length: 0x7F is the last to fit one byte, while
// 0x80 is 1 * 128 + 0 and so becomes 0x81 0x00. Every byte but the last has its top bit set.
// 0x0FFFFFFF is the largest value that four bytes hold.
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
      {10, {0x90, 0x3E, 0x40}},  // same status again: running status, read back in full
      {130, {0x80, 0x3C, 0x40}},
      {200, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
      {200, {0xFF}},                // System Reset cannot stand plainly in a file: escaped
      {20000, {0xE0, 0x00, 0x40}},  // a delta needing three bytes
  };
  for (const auto& s : sent) {
    w.Message(music, s.tick, s.message.data(), s.message.size());
  }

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

// The bytes of one track's events (after MTrk and its length, before the end of track).
Bytes TrackBody(const SmfWriter& w, int track) {
  const Bytes all = w.Bytes();
  size_t pos = 14;
  for (int t = 0;; ++t) {
    const uint32_t length = static_cast<uint32_t>(all[pos + 4] << 24 | all[pos + 5] << 16 |
                                                  all[pos + 6] << 8 | all[pos + 7]);
    if (t == track) {
      return Bytes(all.begin() + static_cast<long>(pos + 8),
                   all.begin() + static_cast<long>(pos + 8 + length - 4));
    }
    pos += 8 + length;
  }
}

// A channel message that repeats the track's last status leaves it out; a meta event, an
// exclusive and an escape end running status, and each track keeps its own.
TEST(SmfWriter, RunningStatusWithinEachTrack) {
  SmfWriter w(96);
  const int a = w.AddTrack();
  const int b = w.AddTrack();
  const Bytes on = {0x90, 0x3C, 0x40};
  const Bytes off = {0x80, 0x3C, 0x00};
  const Bytes program = {0xC0, 0x05};
  const Bytes exclusive = {0xF0, 0x7E, 0xF7};
  const Bytes tune = {0xF6};
  const Bytes text = {'x'};
  const auto send = [&w](int track, const Bytes& m) { w.Message(track, 0, m.data(), m.size()); };
  send(a, on);
  send(b, on);
  send(a, on);
  send(a, off);
  send(a, off);
  send(a, program);
  send(a, program);
  w.Meta(a, 0, 0x01, text.data(), text.size());
  send(a, program);
  send(a, exclusive);
  send(a, program);
  send(a, tune);
  send(a, program);
  send(b, on);
  const Bytes wantA = {
      0, 0x90, 0x3C, 0x40,                          // first: in full
      0, 0x3C, 0x40,                                // repeated
      0, 0x80, 0x3C, 0x00, 0,    0x3C, 0x00,        // a new status, then repeated
      0, 0xC0, 0x05, 0,    0x05,                    // one data byte
      0, 0xFF, 0x01, 1,    'x',  0,    0xC0, 0x05,  // after a meta event: in full
      0, 0xF0, 2,    0x7E, 0xF7, 0,    0xC0, 0x05,  // after an exclusive
      0, 0xF7, 1,    0xF6, 0,    0xC0, 0x05,        // after an escape
  };
  const Bytes wantB = {0, 0x90, 0x3C, 0x40, 0, 0x3C, 0x40};
  EXPECT_EQ(TrackBody(w, a), wantA);
  EXPECT_EQ(TrackBody(w, b), wantB);
  EXPECT_EQ(w.Size(), w.Bytes().size());
  const SmfFile file = ReadBack(w);
  ASSERT_EQ(MessagesOf(file.tracks[0]).size(), 11u);
  EXPECT_EQ(MessagesOf(file.tracks[0])[1].message, on);
  EXPECT_EQ(MessagesOf(file.tracks[0])[3].message, off);
}

// The size kept as events come stays the file's size through added, omitted and empty tracks.
TEST(SmfWriter, SizeFollowsAddedAndOmittedTracks) {
  SmfWriter w(96);
  EXPECT_EQ(w.Size(), w.Bytes().size());
  const int a = w.AddTrack();
  const int b = w.AddTrack();
  const Bytes on = {0x91, 0x30, 0x50};
  for (uint32_t i = 0; i < 100; ++i) {
    w.Message(i % 2 ? a : b, i, on.data(), on.size());
  }
  EXPECT_EQ(w.Size(), w.Bytes().size());
  w.Omit(b);
  w.Omit(b);
  EXPECT_EQ(w.Size(), w.Bytes().size());
  w.Message(b, 200, on.data(), on.size());
  w.Message(a, 200, on.data(), on.size());
  EXPECT_EQ(w.Size(), w.Bytes().size());
}

// A delta in the file cannot be negative, so a message at 20 after one at 50 is kept with a delta
// of 0 and reads back at 50.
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
  // The text event and the end-of-track mark.
  ASSERT_EQ(file.tracks[0].size(), 2u);
  EXPECT_EQ(file.tracks[0][0].metaType, 0x03);
  EXPECT_EQ(file.tracks[0][0].metaData, text);
  EXPECT_EQ(file.tracks[0][0].tick, 7u);
}

TEST(SmfWriter, WriteFileReplacesTheFileAndLeavesNoTemporary) {
  // The process id keeps test processes running side by side out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("smf_writer_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.mid").string();
  SmfWriter w(96);
  const int t = w.AddTrack();
  const Bytes on = {0x91, 0x30, 0x50};
  // A track without messages is written first, so the second write has an existing file to
  // replace; the single message found below shows that the newer content won.
  ASSERT_TRUE(w.WriteFile(path));
  w.Message(t, 5, on.data(), on.size());
  ASSERT_TRUE(w.WriteFile(path));
  SmfFile file;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(path, &file, &error)) << error;
  ASSERT_EQ(MessagesOf(file.tracks[0]).size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // The parent folder does not exist, so the write has to report failure.
  EXPECT_FALSE(w.WriteFile((dir / "missing" / "out.mid").string()));
  std::filesystem::remove_all(dir);
}

// Long tracks move to the spill file and come back whole and in order, in Bytes() and in the
// file; the spill file has no name, so nothing is left in its folder.
TEST(SmfWriter, LongTracksSpillAndReadBackInOrder) {
  // Two folders, so that the output file cannot upset the check that the spill folder looks empty.
  test::TempFolder spill;
  test::TempFolder out;
  SmfWriter w(480);
  w.SetSpillFolder(spill.Path());
  const int a = w.AddTrack();
  const int b = w.AddTrack();
  // With a one-byte delta and three message bytes, an event takes 4 bytes, so 3/4 of kSpillBytes
  // in events makes 3 * kSpillBytes.
  constexpr uint32_t kEvents = 3 * SmfWriter::kSpillBytes / 4;  // about three spills per track
  for (uint32_t i = 0; i < kEvents; ++i) {
    const uint8_t on[3] = {0x90, static_cast<uint8_t>(i & 0x7F), 0x40};
    const uint8_t bend[3] = {0xE1, static_cast<uint8_t>(i & 0x7F),
                             static_cast<uint8_t>(i >> 7 & 0x7F)};
    // Feeding the tracks in turn makes both grow long together; the different status bytes and
    // tick steps would show pieces given to the wrong track.
    w.Message(a, i, on, 3);
    w.Message(b, 2 * i, bend, 3);
  }
  ASSERT_FALSE(w.Failed()) << w.Error();
  // Checked while the writer is still alive and holds its spilled data.
  EXPECT_TRUE(std::filesystem::is_empty(spill.Path()));
  const std::string path = out.File("long.mid");
  ASSERT_TRUE(w.WriteFile(path));
  EXPECT_EQ(std::filesystem::file_size(path), w.Size());
  SmfFile file;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(path, &file, &error)) << error;
  EXPECT_EQ(w.Bytes().size(), w.Size());
  ASSERT_EQ(file.tracks.size(), 2u);
  for (int t = 0; t < 2; ++t) {
    const std::vector<SmfEvent> got = MessagesOf(file.tracks[t]);
    ASSERT_EQ(got.size(), kEvents);
    // The count above covers every event; the contents are sampled. A step of 997 is no multiple
    // of 128, so the low seven bits differ from one sample to the next.
    for (uint32_t i = 0; i < kEvents; i += 997) {
      EXPECT_EQ(got[i].tick, t == 0 ? i : 2 * i);
      EXPECT_EQ(got[i].message[1], i & 0x7F);
    }
  }
}

TEST(SmfWriter, StopsAtTheSizeLimitAndWritesNothing) {
  test::TempFolder out;
  const std::string path = out.File("big.mid");
  test::WriteText(path, "old");
  SmfWriter w(96);
  w.SetSizeLimit(1000);
  const int t = w.AddTrack();
  const uint8_t on[3] = {0x90, 0x40, 0x40};
  for (uint32_t i = 0; i < 1000; ++i) {
    w.Message(t, i, on, 3);
  }
  EXPECT_TRUE(w.LimitReached());
  EXPECT_LE(w.Size(), 1000u);
  std::string why;
  EXPECT_FALSE(w.WriteFile(path, &why));
  EXPECT_EQ(why, "the MIDI file would grow beyond 1000 bytes");
  EXPECT_EQ(test::ReadText(path), "old");
}

// Targets that are not regular files: a device is written into (and /dev/full's failure named),
// and a link planted under a temporary name of the old writer leads nowhere.
TEST(SmfWriter, WriteFileNeitherFollowsPlantedLinksNorReplacesDevices) {
  test::TempFolder dir;
  const std::string path = dir.File("out.mid");
  const std::string victim = dir.File("victim");
  test::WriteText(victim, "precious");
  // Opening this name for writing would go through the link and overwrite the victim file.
  std::filesystem::create_symlink(victim, path + ".tmp" + std::to_string(getpid()));
  SmfWriter w(96);
  w.AddTrack();
  ASSERT_TRUE(w.WriteFile(path));
  EXPECT_EQ(test::ReadText(victim), "precious");
  EXPECT_TRUE(w.WriteFile("/dev/null"));
  // Putting a finished file in place by renaming would turn the device into a regular file.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  std::string why;
  // Every write to /dev/full fails for lack of space, so even this track without messages brings
  // out the error, which has to name the path and the system's reason.
  EXPECT_FALSE(w.WriteFile("/dev/full", &why));
  EXPECT_EQ(why, "/dev/full: No space left on device");
}

}  // namespace
}  // namespace taktor::platform
