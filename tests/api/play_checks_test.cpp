// The argument checks of play, pause and stop, and how port ids reach play control.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_test_env.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Checks how play, pause and stop answer, by their return codes, the port ids stored in g_engine
// and the number of devices opened. The fixture adds a one-note song and a sum of device opens to
// the common engine setup. The song check comes before the port list check, so tests of port lists
// must open the engine and then load the song before they play.
class PlayChecksTest : public EngineTest {
 protected:
  void LoadSong() {
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.Track(0).Channel(0).Events({Note(60, 48, 40, 100)});
    // A failed ASSERT leaves only this helper, not the test that called it. The engine must be
    // open already, or the load is refused.
    ASSERT_EQ(TaktorLoad(kClient, song.WriteTemp("play-checks").c_str()), 0);
  }
  int OpenedDevices() {
    int opened = 0;
    // Starts at -1, the mapper's id; 0 to 3 cover the four devices that the port list test adds.
    for (int32_t id = -1; id < 4; ++id) {
      opened += midi_.OpenCount(id);
    }
    return opened;
  }
};

TEST_F(PlayChecksTest, WithoutASongEveryCallIsRefusedWhateverItsArguments) {
  midi_.AddDevice("Port");
  Open();
  const int16_t ports[3] = {0, 0, 0};
  // Counts 0 and 3 answer ERR_BAD_PARAMETER once a song is loaded, as does the null list below, so
  // ERR_NO_SONG here shows that the missing song is noticed first.
  for (int16_t count : {0, 1, 2, 3}) {
    EXPECT_EQ(TaktorPlay(kClient, ports, count), ERR_NO_SONG) << count;
  }
  EXPECT_EQ(TaktorPlay(kClient, nullptr, 1), ERR_NO_SONG);
  EXPECT_EQ(TaktorPause(kClient), ERR_NO_SONG);
  EXPECT_EQ(TaktorStop(kClient, 1), ERR_NO_SONG);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  EXPECT_EQ(OpenedDevices(), 0);
}

TEST_F(PlayChecksTest, PortListsThatCannotPlayAreRefusedBeforeAnythingOpens) {
  for (const char* name : {"Zero", "One", "Two", "Three"}) {
    midi_.AddDevice(name);
  }
  Open();
  LoadSong();
  struct Case {
    const char* name;
    int16_t viaDeviceName;
    std::vector<int16_t> ports;
    int16_t count;
    int16_t code;
  };
  // The mode decides the answer: 0x1000 is a bad parameter while the S-MPU is reached by name, but
  // under its own ids it is valid and fails only beside an ordinary device. "no port" passes two
  // entries with a count of 0, so it is the count that is refused.
  const Case cases[] = {
      {"no port", 1, {0, 0}, 0, ERR_BAD_PARAMETER},
      {"three ports", 1, {0, 1, 2}, 3, ERR_BAD_PARAMETER},
      {"negative count", 1, {0}, -1, ERR_BAD_PARAMETER},
      {"S-MPU id while reached by name", 1, {0x1000}, 1, ERR_BAD_PARAMETER},
      {"S-MPU id as port B while reached by name", 1, {1, 0x2001}, 2, ERR_BAD_PARAMETER},
      {"S-MPU with a device", 0, {0x1000, 2}, 2, ERR_PORT_MIX},
      {"mapper with S-MPU", 0, {-1, 0x1001}, 2, ERR_PORT_MIX},
      {"unit bits in the high byte", 0, {3, 0x3005}, 2, ERR_PORT_MIX},
  };
  for (const Case& c : cases) {
    g_engine.smpuViaDeviceName = c.viaDeviceName;
    // No list contains 0x77, so finding it afterwards shows that the refused call stored no port.
    g_engine.portIds[0] = 0x77;
    g_engine.portIds[1] = 0x77;
    EXPECT_EQ(TaktorPlay(kClient, c.ports.data(), c.count), c.code) << c.name;
    EXPECT_EQ(g_engine.portIds[0], 0x77) << c.name;
    EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED) << c.name;
  }
  EXPECT_EQ(TaktorPlay(kClient, nullptr, 1), ERR_BAD_PARAMETER);
  EXPECT_EQ(OpenedDevices(), 0);
}

TEST_F(PlayChecksTest, DevicesNamedLikeTheSmpuPortsPlayOnTheSmpu) {
  const int32_t a = midi_.AddDevice("Synth");
  // B is added before A and in lower case, so the match must ignore case and take the port from
  // the name, not from the device order.
  const int32_t smpuB = midi_.AddDevice("s-mpu midi out b port");
  const int32_t smpuA = midi_.AddDevice("S-MPU MIDI OUT A PORT");
  Open();
  LoadSong();
  struct Case {
    const char* name;
    std::vector<int16_t> ports;
    int16_t portA, portB;
  };
  const Case cases[] = {
      {"both ports", {int16_t(smpuA), int16_t(smpuB)}, 0x1000, 0x1001},
      {"swapped", {int16_t(smpuB), int16_t(smpuA)}, 0x1001, 0x1000},
      {"one port", {int16_t(smpuB)}, 0x1001, 0},
  };
  for (const Case& c : cases) {
    TaktorPlay(kClient, c.ports.data(), static_cast<int16_t>(c.ports.size()));
    EXPECT_EQ(g_engine.portIds[0], c.portA) << c.name;
    EXPECT_EQ(g_engine.portIds[1], c.portB) << c.name;
    // The S-MPU plays on its own outputs, not on the devices named like them.
    EXPECT_EQ(midi_.OpenCount(smpuA) + midi_.OpenCount(smpuB) + midi_.OpenCount(a), 0) << c.name;
    TaktorStop(kClient, 1);
  }
  // With one port that is not the S-MPU's the list stays as given and plays on the devices.
  const int16_t mixed[2] = {int16_t(smpuA), int16_t(a)};
  ASSERT_EQ(TaktorPlay(kClient, mixed, 2), 0);
  EXPECT_EQ(g_engine.portIds[0], smpuA);
  EXPECT_EQ(g_engine.portIds[1], a);
  EXPECT_EQ(midi_.OpenCount(smpuA), 1);
  EXPECT_EQ(midi_.OpenCount(a), 1);
  EXPECT_EQ(TaktorStop(kClient, 1), 0);
  // Once the S-MPU is listed under its own ids the names mean nothing.
  g_engine.smpuViaDeviceName = 0;
  // The same pair became 0x1000 and 0x1001 in the first case above; now the device ids stay.
  const int16_t named[2] = {int16_t(smpuA), int16_t(smpuB)};
  ASSERT_EQ(TaktorPlay(kClient, named, 2), 0);
  EXPECT_EQ(g_engine.portIds[0], smpuA);
  EXPECT_EQ(g_engine.portIds[1], smpuB);
  EXPECT_EQ(TaktorStop(kClient, 1), 0);
}

TEST_F(PlayChecksTest, PauseAndStopReachPlayControlWithASong) {
  midi_.AddDevice("Port");
  Open();
  LoadSong();
  // Pausing needs a song but no running playback: the engine goes from stopped straight to paused.
  EXPECT_EQ(TaktorPause(kClient), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_PAUSED);
  EXPECT_EQ(TaktorStop(kClient, 0), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  const int16_t port[1] = {0};
  ASSERT_EQ(TaktorPlay(kClient, port, 1), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
  EXPECT_EQ(g_engine.portIds[1], 0);
  // Loading stops the playback first.
  LoadSong();
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  EXPECT_FALSE(midi_.IsOpen(0));
}

}  // namespace
}  // namespace taktor::test
