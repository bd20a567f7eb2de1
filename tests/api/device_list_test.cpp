// The output device list: count, flags, order of the records, names and the buffer checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_test_env.h"

namespace taktor::test {
namespace {

using engine::g_engine;

// One expected record. For an ordinary device the id is its index in the order of the AddDevice
// calls, not its place in the list; the mapper has -1.
struct Expected {
  int16_t id;
  std::string name;
};

// Tests set up the fake MIDI system in midi_, open the engine and compare the whole list through
// ExpectList, so a missing, extra or misplaced record fails.
class DeviceListTest : public EngineTest {
 protected:
  // Opens the engine with the S-MPU units as given, whatever driver the machine has.
  void OpenWithUnits(uint16_t units, int16_t viaDeviceName) {
    Open();
    Count();  // the first list loads (or fails to load) the driver and finds its units
    // Has to come after the first list, whose search for units would otherwise replace the value
    // given here.
    g_engine.smpuUnits = units;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(
        TaktorSetWord(kClient, PROP_SMPU_VIA_DEVICE_NAME, static_cast<uint16_t>(viaDeviceName)), 0);
  }

  int16_t Count() {
    // No real count is negative like this, so a call that reports success without writing the
    // count shows up.
    int16_t n = -7;
    // EXPECT, because the ASSERT macros only work in functions that return void.
    EXPECT_EQ(TaktorOutGetNumDevs(kClient, &n), 0);
    return n;
  }

  std::vector<TaktorDeviceRecord> List(int16_t n) {
    std::vector<TaktorDeviceRecord> records(static_cast<size_t>(n));
    // The size must be exactly n records. For an empty list it is 0 and data() may be null, and
    // the call is still expected to succeed.
    EXPECT_EQ(TaktorOutGetDevCaps(kClient, records.data(),
                                  static_cast<uint16_t>(n * sizeof(TaktorDeviceRecord))),
              0);
    return records;
  }

  void ExpectList(const std::vector<Expected>& expected) {
    const int16_t n = Count();
    // Stops here on a wrong count, since the loop below indexes the records by the expected size
    // and List cannot take a negative n.
    ASSERT_EQ(n, static_cast<int16_t>(expected.size()));
    const std::vector<TaktorDeviceRecord> records = List(n);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(records[i].id, expected[i].id) << "record " << i;
      EXPECT_EQ(std::string(records[i].name), expected[i].name) << "record " << i;
    }
  }
};

TEST_F(DeviceListTest, MapperFirstThenDevicesSortedByNameIgnoringCase) {
  midi_.AddDevice("b");
  midi_.AddDevice("A");
  midi_.AddDevice("c");
  midi_.SetMapper("Mapper");
  OpenWithUnits(0, 1);
  ExpectList({{-1, "Mapper"}, {1, "A"}, {0, "b"}, {2, "c"}});
  EXPECT_EQ(g_engine.deviceFlags, DEV_MME | DEV_MAPPER);
}

TEST_F(DeviceListTest, EqualNamesKeepTheirIndexOrder) {
  for (const char* name : {"Synth", "alpha", "SYNTH", "synth", "Alpha"}) {
    midi_.AddDevice(name);
  }
  OpenWithUnits(0, 1);
  // The sort must be stable as well as blind to case: "alpha" (1) stays before "Alpha" (4), and
  // the three spellings of synth stay in the order 0, 2, 3. Plain byte order would put "Alpha"
  // first.
  ExpectList({{1, "alpha"}, {4, "Alpha"}, {0, "Synth"}, {2, "SYNTH"}, {3, "synth"}});
  EXPECT_EQ(g_engine.deviceFlags, DEV_MME);
}

// The port ids are 0x1000 for unit 1 and 0x2000 for unit 2, plus 0 for port A or 1 for port B.
// With viaDeviceName 1 the ports drop out of the list, but the unit's flag stays set.
TEST_F(DeviceListTest, SmpuPortsAreListedOnlyUnderTheirOwnIds) {
  struct Case {
    const char* name;
    uint16_t units;
    int16_t viaDeviceName;
    std::vector<Expected> list;
    uint16_t flags;
  };
  const Case cases[] = {
      {"unit 1 listed",
       DEV_SMPU1,
       0,
       {{0x1000, "S-MPU MIDI Out A Port #1"}, {0x1001, "S-MPU MIDI Out B Port #1"}},
       DEV_SMPU1},
      {"unit 1 reached by port name", DEV_SMPU1, 1, {}, DEV_SMPU1},
      {"both units listed",
       DEV_SMPU1 | DEV_SMPU2,
       0,
       {{0x1000, "S-MPU MIDI Out A Port #1"},
        {0x1001, "S-MPU MIDI Out B Port #1"},
        {0x2000, "S-MPU MIDI Out A Port #2"},
        {0x2001, "S-MPU MIDI Out B Port #2"}},
       DEV_SMPU1 | DEV_SMPU2},
      {"unit 2 only",
       DEV_SMPU2,
       0,
       {{0x2000, "S-MPU MIDI Out A Port #2"}, {0x2001, "S-MPU MIDI Out B Port #2"}},
       DEV_SMPU2},
      {"no units", 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWithUnits(c.units, c.viaDeviceName);
    ExpectList(c.list);
    EXPECT_EQ(g_engine.deviceFlags, c.flags);
    // The property has to agree with the engine's own field, also when the list is empty.
    uint16_t flags = 0;
    ASSERT_EQ(TaktorGetWord(kClient, PROP_DEVICE_FLAGS, &flags), 0);
    EXPECT_EQ(flags, c.flags);
    // The engine is one global object, so each case closes it to let the next one open it afresh.
    ASSERT_EQ(TaktorClose(kClient), 0);
  }
}

TEST_F(DeviceListTest, SmpuRecordsComeBeforeTheMapperAndTheDevices) {
  midi_.AddDevice("Zeta");
  midi_.AddDevice("eta");
  midi_.SetMapper("Mapper");
  OpenWithUnits(DEV_SMPU1, 0);
  // The groups keep a fixed order and only the devices are sorted among themselves. "eta" comes
  // before "Zeta" because case is ignored; by bytes, 'Z' would come first.
  ExpectList({{0x1000, "S-MPU MIDI Out A Port #1"},
              {0x1001, "S-MPU MIDI Out B Port #1"},
              {-1, "Mapper"},
              {1, "eta"},
              {0, "Zeta"}});
  EXPECT_EQ(g_engine.deviceFlags, DEV_SMPU1 | DEV_MME | DEV_MAPPER);
}

// An open that never asks for the list (an export) leaves the system's devices and the S-MPU
// driver alone; the flags are still right when they are read.
TEST_F(DeviceListTest, OpenLeavesTheDevicesAloneUntilTheyAreAskedFor) {
  midi_.AddDevice("One");
  midi_.SetMapper("Mapper");
  Open();
  EXPECT_EQ(g_engine.smpu.library, nullptr);
  // Set directly instead of through OpenWithUnits, whose Count would load the driver and query the
  // devices, the very things that must not have happened yet.
  g_engine.smpuUnits = DEV_SMPU1;
  EXPECT_EQ(midi_.ListQueries(), 0);
  uint16_t flags = 0;
  ASSERT_EQ(TaktorGetWord(kClient, PROP_DEVICE_FLAGS, &flags), 0);
  EXPECT_EQ(flags, DEV_SMPU1 | DEV_MME | DEV_MAPPER);
  // The flags were worked out from the system's devices at the moment of reading, so the read
  // itself must have queried them.
  EXPECT_GT(midi_.ListQueries(), 0);
  EXPECT_FALSE(g_engine.deviceFlagsBuilt) << "reading a property stores nothing";
  EXPECT_EQ(g_engine.smpu.library, nullptr) << "nor loads the driver";
}

// The engine stays open throughout, so each Count must look at the system again. The last two
// steps both give 1, once for the mapper and once for a device; only the flags tell them apart.
TEST_F(DeviceListTest, FlagsFollowTheDevicesAtEveryCount) {
  OpenWithUnits(0, 1);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(g_engine.deviceFlags, 0);
  midi_.SetMapper("Mapper");
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(g_engine.deviceFlags, DEV_MAPPER);
  midi_.AddDevice("One");
  midi_.RemoveMapper();
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(g_engine.deviceFlags, DEV_MME);
}

TEST_F(DeviceListTest, NamesAreCutTo31CharactersWithoutSplittingACharacter) {
  const std::string longName(40, 'n');
  // 30 single bytes, then a double-byte character that would end at byte 32.
  const std::string doubleByte = std::string(30, 'd') + "\x82\xA0";
  midi_.AddDevice(longName);
  midi_.AddDevice(doubleByte);
  OpenWithUnits(0, 1);
  // Cutting the second name at 31 bytes would leave the lone lead byte 0x82, so the whole
  // character goes and 30 bytes remain. It is listed first because 'd' sorts before 'n'.
  ExpectList({{1, std::string(30, 'd')}, {0, std::string(31, 'n')}});
}

TEST_F(DeviceListTest, WrongSizeOrUnwritableArrayLeavesTheArrayUntouched) {
  midi_.AddDevice("One");
  midi_.AddDevice("Two");
  midi_.SetMapper("Mapper");
  OpenWithUnits(0, 1);
  const int16_t n = Count();
  ASSERT_EQ(n, 3);
  constexpr size_t kRecord = sizeof(TaktorDeviceRecord);
  // One record more than needed, so that the size of n + 1 records tried below still describes
  // memory the test owns.
  std::vector<TaktorDeviceRecord> records(static_cast<size_t>(n) + 1);
  // One byte short, one record too many, one too few, and nothing: only the exact size is
  // accepted.
  for (size_t size : {n * kRecord - 1, (n + 1) * kRecord, (n - 1) * kRecord, size_t{0}}) {
    // Filled anew for each size, so that any byte written despite the error shows up in the count
    // of changed bytes below.
    std::memset(records.data(), 0xAB, records.size() * kRecord);
    EXPECT_EQ(TaktorOutGetDevCaps(kClient, records.data(), static_cast<uint16_t>(size)),
              ERR_BAD_PARAMETER)
        << size;
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    size_t changed = 0;
    for (size_t i = 0; i < records.size() * kRecord; ++i) {
      changed += bytes[i] != 0xAB;
    }
    EXPECT_EQ(changed, 0u) << size;
  }

  // Here the size is right and only the memory is at fault, so the answer must be the pointer
  // error and not the parameter error.
  ReadOnlyPage page;
  EXPECT_EQ(TaktorOutGetDevCaps(kClient, page.As<TaktorDeviceRecord>(),
                                static_cast<uint16_t>(n * kRecord)),
            ERR_BAD_POINTER);
  EXPECT_EQ(TaktorOutGetDevCaps(kClient, nullptr, static_cast<uint16_t>(n * kRecord)),
            ERR_BAD_POINTER);
  EXPECT_EQ(TaktorOutGetNumDevs(kClient, page.As<int16_t>()), ERR_BAD_POINTER);
  EXPECT_EQ(TaktorOutGetNumDevs(kClient, nullptr), ERR_BAD_POINTER);
}

}  // namespace
}  // namespace taktor::test
