// A load that runs out of memory: the allocation of the SongBlock or of any track block fails
// with 30010 and no song remains. The nothrow allocation forms, which only the engine's block
// allocations use, are replaced here so that a chosen one fails.
#include <new>

#include "tests/song/song_fixture.h"

namespace {

// Number of nothrow allocations still to succeed before one fails; negative = none fails.
int g_allocationsBeforeFailure = -1;

void* AllocateOrFail(std::size_t size, bool array) noexcept {
  if (g_allocationsBeforeFailure == 0) {
    g_allocationsBeforeFailure = -1;
    return nullptr;
  }
  if (g_allocationsBeforeFailure > 0) {
    --g_allocationsBeforeFailure;
  }
  try {
    return array ? ::operator new[](size) : ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrFail(size, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrFail(size, true);
}

namespace taktor::test {
namespace {

using engine::g_engine;

SongBuilder EighteenTracks() {
  SongBuilder song;
  for (int t = 0; t < 18; ++t) {
    song.Track(t).Events({Note(static_cast<uint8_t>(40 + t), 24, 20, 100)});
  }
  return song;
}

class LoaderMemoryTest : public SongTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    g_allocationsBeforeFailure = -1;
    SongTest::TearDown();
  }
};

// Parameter: which allocation of a first load fails (0 = the SongBlock, 1 + t = track t).
TEST_P(LoaderMemoryTest, FirstLoadFailsWith30010) {
  g_allocationsBeforeFailure = GetParam();
  EXPECT_EQ(Load(EighteenTracks()), ERR_NO_MEMORY);
  EXPECT_EQ(g_allocationsBeforeFailure, -1) << "the chosen allocation was made";
  EXPECT_EQ(g_engine.songBlock, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Allocations, LoaderMemoryTest, ::testing::Values(0, 1, 6, 17, 18));

// A second load reuses the SongBlock, so its allocations are the 18 track blocks.
TEST_F(SongTest, SecondLoadOutOfMemoryLeavesNoSong) {
  for (int failing : {0, 5, 17}) {
    ASSERT_EQ(Load(EighteenTracks(), "-first"), 0);
    g_allocationsBeforeFailure = failing;
    EXPECT_EQ(Load(EighteenTracks(), "-second"), ERR_NO_MEMORY) << "track " << failing;
    EXPECT_EQ(g_allocationsBeforeFailure, -1);
    EXPECT_EQ(g_engine.songBlock, nullptr);
  }
}

}  // namespace
}  // namespace taktor::test
