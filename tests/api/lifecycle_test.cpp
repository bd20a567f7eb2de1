// Opening, closing and the client handle check of every export.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_env.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// Calls the exported functions and then reads g_engine directly to see what each call changed or
// left alone. HandleCalls wraps the exports that take a client handle in one common signature, so
// that a single loop can offer them the same wrong handles while the engine is closed, open and
// closed again. The other tests follow the engine through open, refused open, close, reopening and
// song loads. The fixture does not open the engine, so a test that needs it open calls Open()
// first.
struct HandleCall {
  const char* name;
  std::function<int16_t(uint16_t)> call;
};

// Every export that takes a client handle, called with otherwise valid arguments.
std::vector<HandleCall> HandleCalls() {
  // Static storage lets the lambdas below name these without capturing them, and keeps the result
  // pointers valid after this function has returned its list.
  static uint16_t word;
  static uint32_t dword;
  static int16_t count;
  static TaktorDeviceRecord records[4];
  static const int16_t ports[1] = {0};
  // Two of these calls would leave a trace if their handle were accepted: TaktorSetWord would turn
  // smpuViaDeviceName from 1 to 0 and TaktorSetLong would turn optionMask from 0 to 1. The test
  // looks at both fields afterwards.
  return {
      {"TaktorClose", [](uint16_t h) { return TaktorClose(h); }},
      {"TaktorLoad", [](uint16_t h) { return TaktorLoad(h, "/nonexistent.rcp"); }},
      {"TaktorStop", [](uint16_t h) { return TaktorStop(h, 1); }},
      {"TaktorPlay", [](uint16_t h) { return TaktorPlay(h, ports, 1); }},
      {"TaktorPause", [](uint16_t h) { return TaktorPause(h); }},
      {"TaktorStatus", [](uint16_t h) { return TaktorStatus(h); }},
      {"TaktorGetWord", [](uint16_t h) { return TaktorGetWord(h, PROP_INTERFACE_LEVEL, &word); }},
      {"TaktorSetWord", [](uint16_t h) { return TaktorSetWord(h, PROP_SMPU_VIA_DEVICE_NAME, 0); }},
      {"TaktorGetLong", [](uint16_t h) { return TaktorGetLong(h, PROP_OPTION_MASK, &dword); }},
      {"TaktorSetLong", [](uint16_t h) { return TaktorSetLong(h, PROP_OPTION_MASK, 1); }},
      {"TaktorOutGetNumDevs", [](uint16_t h) { return TaktorOutGetNumDevs(h, &count); }},
      {"TaktorOutGetDevCaps",
       [](uint16_t h) { return TaktorOutGetDevCaps(h, records, sizeof records); }},
  };
}

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, EveryExportRefusesAHandleThatIsNotTheOpenOne) {
  midi_.AddDevice("Port");
  struct Phase {
    const char* state;
    bool open;
    // Needs `open` as well: closing an engine that was never opened answers ERR_BAD_HANDLE, which
    // would end the test.
    bool closeAfterOpen;
    std::vector<uint16_t> handles;
  };
  // Handle 0 is in each list because clientHandle itself holds 0 while the engine is closed, so a
  // bare comparison with the stored handle would accept it there. kClient is a wrong handle before
  // the open and after the close.
  const Phase phases[] = {
      {"never opened", false, false, {0, 1, kClient, 0xFFFF}},
      {"open", true, false, {0, kClient + 1, 0xFFFF}},
      {"closed again", true, true, {0, kClient, kClient + 1}},
  };
  for (const Phase& phase : phases) {
    // SetUp resets the engine once per test, not once per phase, so each phase makes its own fresh
    // start.
    engine::ResetEngineState();
    if (phase.open) {
      Open();
    }
    if (phase.closeAfterOpen) {
      ASSERT_EQ(TaktorClose(kClient), 0);
    }
    // Taken after the open and the close, so that only the refused calls lie between the two
    // readings.
    const uint16_t flagsBefore = g_engine.deviceFlags;
    for (const HandleCall& c : HandleCalls()) {
      for (uint16_t handle : phase.handles) {
        EXPECT_EQ(c.call(handle), ERR_BAD_HANDLE)
            << c.name << " with handle " << handle << ", engine " << phase.state;
      }
    }
    // Nothing was changed by the refused calls.
    EXPECT_EQ(g_engine.clientHandle.load(), phase.open && !phase.closeAfterOpen ? kClient : 0);
    EXPECT_EQ(g_engine.deviceFlags, flagsBefore) << phase.state;
    EXPECT_EQ(g_engine.smpuViaDeviceName, 1) << phase.state;
    EXPECT_EQ(g_engine.optionMask, 0u) << phase.state;
    if (g_engine.clientHandle.load() != 0) {
      TaktorClose(kClient);
    }
  }
}

TEST_F(LifecycleTest, RefusedHandleLeavesResultBuffersUntouched) {
  Open();
  // Both start values differ from what an accepted call would store, 40 for the interface level
  // and 0 for the option mask, so a write would show.
  uint16_t word = 0xBEEF;
  uint32_t dword = 0xDEADBEEF;
  EXPECT_EQ(TaktorGetWord(kClient + 1, PROP_INTERFACE_LEVEL, &word), ERR_BAD_HANDLE);
  EXPECT_EQ(TaktorGetLong(kClient + 1, PROP_OPTION_MASK, &dword), ERR_BAD_HANDLE);
  EXPECT_EQ(word, 0xBEEF);
  EXPECT_EQ(dword, 0xDEADBEEFu);
  // The count of the device list reads 0 after a refusal.
  int16_t count = 5;
  EXPECT_EQ(TaktorOutGetNumDevs(kClient + 1, &count), ERR_BAD_HANDLE);
  EXPECT_EQ(count, 0);
}

TEST_F(LifecycleTest, OpenAllocatesZeroFilledBuffersAndCloseReleasesThem) {
  Open();
  for (int port = 0; port < 2; ++port) {
    ASSERT_NE(g_engine.outputRing[port], nullptr);
    ASSERT_NE(g_engine.stagingBuffer[port], nullptr);
    const auto* ring = g_engine.outputRing[port];
    size_t nonzero = 0;
    for (uint8_t b : ring->data) {
      nonzero += b != 0;
    }
    EXPECT_EQ(nonzero, 0u) << "ring " << port;
    EXPECT_EQ(g_engine.stagingBuffer[port]->count, 0);
  }
  EXPECT_NE(g_engine.outputRing[0], g_engine.outputRing[1]);
  ASSERT_NE(g_engine.midiHeaderBlock, nullptr);
  EXPECT_EQ(g_engine.midiHeaderBlock->length, 0u);
  EXPECT_STREQ(g_engine.smpuPortNames[0], "S-MPU MIDI Out A Port");
  EXPECT_STREQ(g_engine.smpuPortNames[1], "S-MPU MIDI Out B Port");
  EXPECT_EQ(g_engine.notifyWindow.load(), kWindow);
  EXPECT_EQ(g_engine.noteOffStatus, 0x90);
  EXPECT_EQ(g_engine.smpu.handle, -1);

  ASSERT_EQ(TaktorClose(kClient), 0);
  EXPECT_EQ(g_engine.clientHandle.load(), 0);
  EXPECT_EQ(g_engine.notifyWindow.load(), 0);
  for (int port = 0; port < 2; ++port) {
    EXPECT_EQ(g_engine.outputRing[port], nullptr);
    EXPECT_EQ(g_engine.stagingBuffer[port], nullptr);
  }
  EXPECT_EQ(g_engine.midiHeaderBlock, nullptr);
}

TEST_F(LifecycleTest, SecondOpenIsRefusedUntilCloseThenAnotherClientMayOpen) {
  Open();
  // Kept to show that a refused open does not put new buffers in place of those in use.
  const auto* const firstRing = g_engine.outputRing[0];
  EXPECT_EQ(TaktorOpen(kClient, kWindow), ERR_ALREADY_OPEN);
  EXPECT_EQ(TaktorOpen(kClient + 1, kWindow + 1), ERR_ALREADY_OPEN);
  // The refused opens changed nothing.
  EXPECT_EQ(g_engine.clientHandle.load(), kClient);
  EXPECT_EQ(g_engine.notifyWindow.load(), kWindow);
  EXPECT_EQ(g_engine.outputRing[0], firstRing);

  ASSERT_EQ(TaktorClose(kClient), 0);
  const uint16_t other = kClient + 0x100;
  ASSERT_EQ(TaktorOpen(other, kWindow + 1), 0);
  EXPECT_EQ(TaktorStatus(other), PLAY_STOPPED);
  // The engine is open again, but only for the new handle; the first client's handle stays
  // refused.
  EXPECT_EQ(TaktorStatus(kClient), ERR_BAD_HANDLE);
  EXPECT_EQ(g_engine.notifyWindow.load(), kWindow + 1);
  EXPECT_EQ(TaktorClose(other), 0);
}

TEST_F(LifecycleTest, HandleZeroCannotOpenTheEngine) {
  // Zero in clientHandle marks a closed engine, so a client with that handle could not be told
  // from no client.
  EXPECT_EQ(TaktorOpen(0, kWindow), ERR_BAD_HANDLE);
  EXPECT_EQ(g_engine.clientHandle.load(), 0);
  EXPECT_EQ(g_engine.outputRing[0], nullptr);
  EXPECT_EQ(g_engine.notifyWindow.load(), 0);
  // Still closed: a real client opens normally afterwards.
  EXPECT_EQ(TaktorOpen(kClient, kWindow), 0);
}

TEST_F(LifecycleTest, LibraryLevelEntriesAnswerWithoutAnOpenEngine) {
  EXPECT_EQ(TaktorGetAPIVersion(), 50);
  EXPECT_EQ(WEP(0), 1);
  EXPECT_EQ(LIBMAIN(0x55, 0, 0, ""), 1);
  EXPECT_EQ(g_engine.engineInstance, 0x55);
  EXPECT_EQ(g_engine.clientHandle.load(), 0);
}

TEST_F(LifecycleTest, LoadReplacesTheSongAndAFailedLoadLeavesNone) {
  Open();
  SongBuilder song;
  song.Timebase(48).Tempo(120).Title("First");
  song.Track(0).Channel(0).Events({Note(60, 48, 40, 100)});
  const std::string path = song.WriteTemp("lifecycle-first");

  ASSERT_EQ(TaktorLoad(kClient, path.c_str()), 0);
  ASSERT_NE(g_engine.songBlock, nullptr);
  // The note's 48 steps at timebase 48 are one beat, about half a second at tempo 120, so a length
  // of 0 would mean that the load had not measured the song.
  EXPECT_GT(g_engine.songLengthUs, 0u);
  // The song was not played, so these values are planted; without them the zeros expected after
  // the failed load would prove nothing.
  g_engine.elapsedMs = 1234;
  g_engine.playedTicks = 99;

  const std::string missing = configDir_ + "/missing.rcp";
  EXPECT_EQ(TaktorLoad(kClient, missing.c_str()), ERR_FILE_OPEN);
  EXPECT_EQ(g_engine.songBlock, nullptr);
  EXPECT_EQ(g_engine.songLengthUs, 0u);
  EXPECT_EQ(g_engine.songLengthNowUs.load(), 0u);
  EXPECT_EQ(g_engine.elapsedMs.load(), 0u);
  EXPECT_EQ(g_engine.playedTicks.load(), 0u);
  EXPECT_EQ(TaktorLoad(kClient, nullptr), ERR_FILE_OPEN);

  ASSERT_EQ(TaktorLoad(kClient, path.c_str()), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  // Closing releases the song with everything else.
  ASSERT_EQ(TaktorClose(kClient), 0);
  EXPECT_EQ(g_engine.songBlock, nullptr);
}

}  // namespace
}  // namespace taktor::test
