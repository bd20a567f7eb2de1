// Loading the S-MPU driver library at the first device list after the open. This program is built
// once per driver file it finds beside itself: a complete stand-in (only unit #2 answers), one that
// lacks an entry, and a file that is not a library.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/smpu/smpu_driver.h"
#include "engine_test_env.h"
#include "platform/library.h"

namespace taktor::test {
namespace {

using engine::g_engine;

using DriverLoadingTest = EngineTest;

// The device flags as the client reads them (PROP_DEVICE_FLAGS).
uint16_t FlagsProperty() {
  uint16_t flags = 0xFFFF;
  EXPECT_EQ(TaktorGetWord(kClient, PROP_DEVICE_FLAGS, &flags), 0);
  return flags;
}

// The number of devices the engine lists.
int16_t ListedDevices() {
  int16_t n = -1;
  EXPECT_EQ(TaktorOutGetNumDevs(kClient, &n), 0);
  return n;
}

#if defined(DRIVER_CASE_complete)

int StandInCounter(const char* name) {
  auto* counter =
      reinterpret_cast<int (*)()>(platform::GetProcAddress(g_engine.smpu.library, name));
  return counter != nullptr ? counter() : -1;
}

TEST_F(DriverLoadingTest, CompleteDriverIsBoundAndItsAnsweringUnitListed) {
  midi_.AddDevice("Synth");
  Open();
  // Not at the open (an export never needs it), and a getter loads nothing.
  EXPECT_EQ(g_engine.smpu.library, nullptr);
  EXPECT_EQ(FlagsProperty(), DEV_MME);
  EXPECT_EQ(g_engine.smpu.library, nullptr);
  // The first list loads it.
  EXPECT_EQ(ListedDevices(), 1);
  ASSERT_NE(g_engine.smpu.library, nullptr);
  for (int i = 0; i < engine::kSmpuEntryCount; ++i) {
    EXPECT_EQ(g_engine.smpu.entries[i],
              platform::GetProcAddress(g_engine.smpu.library, engine::kSmpuEntryNames[i]))
        << engine::kSmpuEntryNames[i];
  }
  // Both units were asked; only unit #2 answered and was closed again.
  EXPECT_EQ(StandInCounter("StandInOpenUnits"), 3);
  EXPECT_EQ(StandInCounter("StandInCloseCalls"), 1);
  EXPECT_EQ(StandInCounter("StandInLastMessage"), 0x7FFF);
  EXPECT_EQ(g_engine.smpuUnits, DEV_SMPU2);
  EXPECT_EQ(g_engine.smpu.handle, -1);
  EXPECT_EQ(FlagsProperty(), DEV_SMPU2 | DEV_MME);

  // Reached by port name the unit is not listed; under its own ids it comes first. Later lists
  // neither load nor probe again.
  EXPECT_EQ(ListedDevices(), 1);
  ASSERT_EQ(TaktorSetWord(kClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
  ASSERT_EQ(ListedDevices(), 3);
  EXPECT_EQ(StandInCounter("StandInOpenUnits"), 3);
  TaktorDeviceRecord records[3];
  ASSERT_EQ(TaktorOutGetDevCaps(kClient, records, sizeof records), 0);
  EXPECT_EQ(records[0].id, DEVICE_ID_SMPU2_A);
  EXPECT_STREQ(records[0].name, "S-MPU MIDI Out A Port #2");
  EXPECT_EQ(records[1].id, DEVICE_ID_SMPU2_B);
  EXPECT_STREQ(records[1].name, "S-MPU MIDI Out B Port #2");
  EXPECT_EQ(records[2].id, 0);

  ASSERT_EQ(TaktorClose(kClient), 0);
  EXPECT_EQ(g_engine.smpu.library, nullptr);
  EXPECT_EQ(g_engine.smpu.entries[1], nullptr);
  EXPECT_EQ(g_engine.smpuUnits, 0);
  // After a second open the next list loads and probes afresh.
  Open();
  EXPECT_EQ(g_engine.smpuUnits, 0);
  EXPECT_EQ(ListedDevices(), 1);
  EXPECT_EQ(g_engine.smpuUnits, DEV_SMPU2);
}

#elif defined(DRIVER_CASE_lacking)

TEST_F(DriverLoadingTest, DriverLackingAnEntryIsFreedAndOpenGoesOn) {
  EXPECT_EQ(engine::LoadSmpuDriver(), ERR_DRIVER_LIBRARY);
  EXPECT_EQ(g_engine.smpu.library, nullptr);
  EXPECT_EQ(g_engine.smpuUnits, 0);

  Open();
  EXPECT_EQ(ListedDevices(), 0);
  EXPECT_EQ(g_engine.smpu.library, nullptr);
  for (void* entry : g_engine.smpu.entries) {
    EXPECT_EQ(entry, nullptr);
  }
  // Its units would answer, but without every entry the S-MPU is not used at all.
  EXPECT_EQ(g_engine.smpuUnits, 0);
  EXPECT_EQ(FlagsProperty() & (DEV_SMPU1 | DEV_SMPU2), 0);
  ASSERT_EQ(TaktorSetWord(kClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
  int16_t n = -1;
  ASSERT_EQ(TaktorOutGetNumDevs(kClient, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(TaktorClose(kClient), 0);
}

#elif defined(DRIVER_CASE_unloadable)

TEST_F(DriverLoadingTest, UnloadableDriverFileLeavesTheSmpuUnavailable) {
  // The loader's refusal is reported inside the engine as 10000 + its code.
  const int16_t loaded = engine::LoadSmpuDriver();
  EXPECT_GT(loaded, ERR_LOAD_LIBRARY_BASE);
  EXPECT_LT(loaded, ERR_LOAD_LIBRARY_BASE + 32);
  EXPECT_EQ(g_engine.smpu.library, nullptr);

  midi_.AddDevice("Synth");
  Open();
  EXPECT_EQ(ListedDevices(), 1);
  EXPECT_EQ(g_engine.smpuUnits, 0);
  EXPECT_EQ(FlagsProperty(), DEV_MME);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  EXPECT_EQ(TaktorClose(kClient), 0);
}

#endif

}  // namespace
}  // namespace taktor::test
