// The player's device list functions for engines that do not export their own.
#include "player/core/binding/engine_fallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"

namespace taktor::player {
namespace {

using platform::testing::ManualTime;
using platform::testing::RecordingMidiOut;
using Records = std::vector<std::pair<int16_t, std::string>>;

// Runs the fallbacks against recorded MIDI outputs, so the device list is exactly what a test has
// added.
class EngineFallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override { midi_.Install(); }

  // Fetches the list the way a caller must: first the count, then an array of just that many
  // records with its size in bytes.
  Records List() {
    int16_t count = -1;
    EXPECT_EQ(FallbackOutGetNumDevs(0, &count), 0);
    std::vector<TaktorDeviceRecord> records(static_cast<size_t>(count));
    EXPECT_EQ(FallbackOutGetDevCaps(0, records.data(),
                                    static_cast<uint16_t>(count * sizeof(TaktorDeviceRecord))),
              0);
    Records out;
    for (const TaktorDeviceRecord& r : records) {
      out.emplace_back(r.id, r.name);
    }
    return out;
  }

  // Must be declared before midi_, which is constructed from it.
  ManualTime time_;
  RecordingMidiOut midi_{time_};
};

TEST_F(EngineFallbacksTest, MapperComesFirstThenOutputsSortedByNameIgnoringCase) {
  // Ids follow the order of adding, so "b" is 0, "A" is 1 and "c" is 2. Sorting moves the records,
  // but each keeps its id, which is what a caller opens the device by.
  midi_.AddDevice("b");
  midi_.AddDevice("A");
  midi_.AddDevice("c");
  EXPECT_EQ(List(), (Records{{1, "A"}, {0, "b"}, {2, "c"}})) << "without a mapper";
  midi_.SetMapper("Mapper");
  EXPECT_EQ(List(), (Records{{-1, "Mapper"}, {1, "A"}, {0, "b"}, {2, "c"}}));
}

TEST_F(EngineFallbacksTest, EqualNamesKeepTheirDeviceOrderAndLongNamesAreCut) {
  midi_.AddDevice("Same");
  midi_.AddDevice("same");
  // The name field has 32 bytes including the terminator, so 31 of the 40 characters remain.
  midi_.AddDevice(std::string(40, 'z'));
  EXPECT_EQ(List(), (Records{{0, "Same"}, {1, "same"}, {2, std::string(31, 'z')}}));
}

TEST_F(EngineFallbacksTest, RefusesWrongSizesAndUnwritableResults) {
  midi_.AddDevice("one");
  midi_.SetMapper("Mapper");
  // One device and the mapper make two records of 34 bytes, so only 68 is accepted. The array
  // holds three, which gives even the oversized request of 102 bytes real memory behind it.
  TaktorDeviceRecord records[3];
  // A known pattern in every byte makes any write by a refused call visible.
  std::memset(records, 0x5A, sizeof records);
  for (uint16_t size : {uint16_t{0}, uint16_t{34}, uint16_t{3 * 34}}) {
    EXPECT_EQ(FallbackOutGetDevCaps(0, records, size), ERR_BAD_PARAMETER) << size;
  }
  for (const TaktorDeviceRecord& r : records) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    for (size_t i = 0; i < sizeof r; ++i) {
      ASSERT_EQ(bytes[i], 0x5A) << "a refused call writes nothing";
    }
  }
  // The size is right here, so the null pointer alone causes the refusal.
  EXPECT_EQ(FallbackOutGetDevCaps(0, nullptr, 2 * 34), ERR_BAD_POINTER);
  EXPECT_EQ(FallbackOutGetNumDevs(0, nullptr), ERR_BAD_POINTER);
}

}  // namespace
}  // namespace taktor::player
