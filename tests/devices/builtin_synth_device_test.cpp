// The built-in synth as a device when no audio output is wanted: a WAV file whose header is
// right after every close and which grows across opens.
#include "platform/devices/builtin_synth_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/devices/soundfont.h"
#include "platform/midi_out.h"
#include "tests/devices/device_test_env.h"

namespace taktor::platform {
namespace {

using test_env::TempConfig;

uint32_t LE(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// Checks the header against the file's real size; returns the data chunk's size.
uint32_t CheckWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return 0;
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  EXPECT_EQ(LE(b, 4, 4), b.size() - 8);
  EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(LE(b, 20, 2), 1u);  // PCM
  EXPECT_EQ(LE(b, 22, 2), 2u);  // stereo
  EXPECT_EQ(LE(b, 24, 4), 44100u);
  EXPECT_EQ(LE(b, 28, 4), 44100u * 4);
  EXPECT_EQ(LE(b, 32, 2), 4u);
  EXPECT_EQ(LE(b, 34, 2), 16u);
  EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
  EXPECT_EQ(LE(b, 40, 4), b.size() - 44);
  EXPECT_EQ((b.size() - 44) % 4, 0u);
  return LE(b, 40, 4);
}

TEST(BuiltinSynthDevice, WithoutAudioWritesAWavFileThatIsCompleteAfterEveryClose) {
  if (FindSoundFont("").empty()) GTEST_SKIP() << "no SoundFont installed";
  TempConfig config("synth_wav");
  const std::string wav = config.Path("out.wav");
  ASSERT_TRUE(config.Set("Built-in Synth", "AudioDriver", "wav"));
  ASSERT_TRUE(config.Set("Built-in Synth", "WavFile", wav));
  MidiOutSystem& system = SystemMidiOut();
  int32_t id = -1;
  const uint16_t n = system.NumDevs();
  for (uint16_t i = 0; i < n; ++i) {
    MidiOutCaps caps;
    if (system.GetDevCaps(i, &caps) == MIDI_OK &&
        std::string(caps.productName) == kBuiltinSynthName)
      id = i;
  }
  ASSERT_GE(id, 0);

  uint32_t previous = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ::testing::internal::CaptureStderr();
    uint16_t handle = 0;
    ASSERT_EQ(system.Open(&handle, id), MIDI_OK);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Said once per process, at the first open that has no audio output.
    EXPECT_EQ(said, round == 0 ? "Built-in Synth: no audio output, writing " + wav + "\n" : "");
    const uint8_t note[] = {0x90, 69, 100};
    MidiHeader header;
    header.data = note;
    header.length = sizeof note;
    ASSERT_EQ(system.PrepareHeader(handle, &header), MIDI_OK);
    EXPECT_EQ(system.LongMsg(handle, &header), MIDI_OK);
    EXPECT_EQ(system.UnprepareHeader(handle, &header), MIDI_OK);
    ASSERT_EQ(system.Close(handle), MIDI_OK);
    const uint32_t data = CheckWav(wav);
    EXPECT_GE(data, previous);
    previous = data;
  }
}

}  // namespace
}  // namespace taktor::platform
