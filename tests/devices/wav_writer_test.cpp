// The WAV writer: the target holds the old file until Finish puts the complete one in place, a
// resumed file stays valid at its last finished length, and a failure names the path.
#include "platform/formats/wav_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"

namespace taktor::platform {
namespace {

uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | uint32_t{static_cast<uint8_t>(b[at + 3])} << 24;
}

// The data size the header states, checked against the RIFF size and the file's length.
uint32_t DataBytes(const std::string& wav) {
  EXPECT_GE(wav.size(), 44u);
  if (wav.size() < 44) {
    return 0;
  }
  EXPECT_EQ(U32(wav, 4), wav.size() - 8);
  EXPECT_EQ(U32(wav, 40), wav.size() - 44);
  return U32(wav, 40);
}

TEST(WavWriter, TheTargetChangesOnlyWhenAFileIsFinished) {
  test::TempFolder dir;
  const std::string path = dir.File("keep.wav");
  test::WriteText(path, "precious");
  const std::vector<int16_t> frames(2 * 100, 1000);
  {
    WavWriter abandoned;
    ASSERT_TRUE(abandoned.Create(path, 44100, 2)) << abandoned.Error();
    ASSERT_TRUE(abandoned.Write(frames.data(), 100));
  }  // not finished: dropped
  EXPECT_EQ(test::ReadText(path), "precious");

  WavWriter wav;
  ASSERT_TRUE(wav.Create(path, 44100, 2));
  ASSERT_TRUE(wav.Write(frames.data(), 100));
  EXPECT_EQ(test::ReadText(path), "precious");
  ASSERT_TRUE(wav.Finish()) << wav.Error();
  EXPECT_EQ(DataBytes(test::ReadText(path)), 400u);

  // Continued in place; the header keeps the finished length until the next Finish.
  ASSERT_TRUE(wav.Resume()) << wav.Error();
  ASSERT_TRUE(wav.Write(frames.data(), 50));
  wav.Abandon();
  EXPECT_EQ(DataBytes(test::ReadText(path)), 400u);
  ASSERT_TRUE(wav.Resume());
  ASSERT_TRUE(wav.Write(frames.data(), 50));
  ASSERT_TRUE(wav.Finish());
  EXPECT_EQ(DataBytes(test::ReadText(path)), 600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WavWriter, FailuresNameThePath) {
  WavWriter full;
  EXPECT_FALSE(full.Create("/dev/full", 44100, 2));
  EXPECT_EQ(full.Error(), "/dev/full: No space left on device");
  test::TempFolder dir;
  WavWriter missing;
  const std::string path = dir.File("none/out.wav");
  EXPECT_FALSE(missing.Create(path, 44100, 2));
  EXPECT_EQ(missing.Error(), path + ": No such file or directory");
}

}  // namespace
}  // namespace taktor::platform
