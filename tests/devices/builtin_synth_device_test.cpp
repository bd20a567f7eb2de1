// The built-in synth as a device when no audio output is wanted: a WAV file whose header is
// right after every close and which grows across opens. Where there is no sound, trying the
// audio drivers logs nothing but the one line about the WAV file, with each driver's reason,
// prints nothing itself and starts no JACK server.
#include "platform/midi/synth/builtin_synth_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio_presence.h"
#include "platform/audio/soundfont.h"
#include "platform/log.h"
#include "platform/midi_out.h"
#include "tests/devices/device_test_env.h"
#include "tests/support/log_capture.h"

namespace taktor::platform {
namespace {

using test_env::TempConfig;

using test::LogCapture;

// The one line that says where the sound goes; `reasons` is what the drivers said.
std::string WavLine(const std::string& wav, const std::string& reasons) {
  return "warning: Built-in Synth: no audio output (" + reasons + "), writing " + wav + "\n";
}

uint32_t LE(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) {
    v = (v << 8) | b[at + static_cast<size_t>(i)];
  }
  return v;
}

// Checks the header against the file's real size; returns the data chunk's size.
uint32_t CheckWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) {
    return 0;
  }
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

int32_t SynthId(MidiOutSystem& system) {
  int32_t id = -1;
  const uint16_t n = system.NumDevs();
  for (uint16_t i = 0; i < n; ++i) {
    MidiOutCaps caps;
    if (system.GetDevCaps(i, &caps) == MIDI_OK &&
        std::string(caps.productName) == kBuiltinSynthName) {
      id = i;
    }
  }
  return id;
}

TEST(BuiltinSynthDevice, WithoutAudioWritesAWavFileThatIsCompleteAfterEveryClose) {
  ASSERT_FALSE(FindSoundFont("").empty()) << "no SoundFont found (the install step installs one)";
  TempConfig config("synth_wav");
  const std::string wav = config.Path("out.wav");
  ASSERT_TRUE(config.Set("Built-in Synth", "AudioDriver", "wav"));
  ASSERT_TRUE(config.Set("Built-in Synth", "WavFile", wav));
  MidiOutSystem& system = SystemMidiOut();
  const int32_t id = SynthId(system);
  ASSERT_GE(id, 0);

  uint32_t previous = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    uint16_t handle = 0;
    std::string said;
    {
      LogCapture log;
      ASSERT_EQ(system.Open(&handle, id), MIDI_OK);
      said = log.Text();
    }
    // Said once for the file, at the first open that has no audio output.
    EXPECT_EQ(said, round == 0 ? WavLine(wav, "no audio driver") : "");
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

TEST(BuiltinSynthDevice, TryingAbsentAudioSaysOnlyWhereTheSoundGoes) {
  ASSERT_FALSE(FindSoundFont("").empty()) << "no SoundFont found (the install step installs one)";
  // No audio server to be found: an empty runtime folder, a JACK server name nobody runs, and
  // nothing in the environment that forbids libjack to start a server.
  TempConfig runtime("synth_runtime");
  const std::string jackServer = "taktor-none-" + std::to_string(getpid());
  test_env::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Path("").c_str());
  test_env::ScopedEnv pulse("PULSE_SERVER", nullptr);
  test_env::ScopedEnv pipewire("PIPEWIRE_REMOTE", nullptr);
  test_env::ScopedEnv jack("JACK_DEFAULT_SERVER", jackServer.c_str());
  test_env::ScopedEnv mayStart("JACK_NO_START_SERVER", nullptr);
  test_env::ScopedEnv driverEnv("TAKTOR_AUDIO_DRIVER", nullptr);
  // Each named driver on its own (named drivers are tried even where nothing answers), and the
  // default list.
  for (const char* drivers : {"jack", "alsa", "pulseaudio", "pipewire", "oss", ""}) {
    SCOPED_TRACE(*drivers ? drivers : "default drivers");
    TempConfig config("synth_quiet");
    const std::string wav = config.Path("quiet.wav");
    ASSERT_TRUE(config.Set("Built-in Synth", "WavFile", wav));
    if (*drivers) {
      ASSERT_TRUE(config.Set("Built-in Synth", "AudioDriver", drivers));
    }
    MidiOutSystem& system = SystemMidiOut();
    const int32_t id = SynthId(system);
    ASSERT_GE(id, 0);
    ::testing::internal::CaptureStderr();
    uint16_t handle = 0;
    std::string said;
    uint16_t opened = 0;
    {
      LogCapture log;
      opened = system.Open(&handle, id);
      if (opened == MIDI_OK) {
        system.Close(handle);
      }
      said = log.Text();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the libraries print nothing";
    ASSERT_EQ(opened, MIDI_OK);
    // Where a driver does open (a machine with sound), nothing is said and no file written.
    // Otherwise one line says where the sound goes and why each driver tried did not open.
    const bool wrote = std::filesystem::exists(wav);
    if (!wrote) {
      EXPECT_EQ(said, "");
    } else {
      const std::string head = "warning: Built-in Synth: no audio output (";
      const std::string tail = "), writing " + wav + "\n";
      ASSERT_GT(said.size(), head.size() + tail.size()) << said;
      EXPECT_EQ(said.substr(0, head.size()), head) << said;
      EXPECT_EQ(said.substr(said.size() - tail.size()), tail) << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
      if (*drivers) {
        EXPECT_NE(said.find(std::string("audio driver ") + drivers + " "), std::string::npos)
            << said;
      }
    }
    EXPECT_FALSE(JackServerRuns()) << "a JACK server was started";
  }
}

}  // namespace
}  // namespace taktor::platform
