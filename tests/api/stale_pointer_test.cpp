// Pointers a caller hands the engine are checked where they are used: a result page that was
// writable when the engine last saw it and has since been made read-only, remapped read-only or
// made inaccessible gives 30007, never SIGSEGV; so do an unreadable ports array of TaktorPlay and
// an unreadable path of TaktorLoad.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_env.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

constexpr size_t kPage = 4096;

// Two pages the test's own: the first is handed to the engine, the second stays inaccessible
// (so that a string can run into it).
class Pages {
 public:
  Pages() {
    base_ = static_cast<uint8_t*>(
        mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ != MAP_FAILED) {
      mprotect(base_ + kPage, kPage, PROT_NONE);
    }
  }
  ~Pages() {
    if (base_ != MAP_FAILED) {
      munmap(base_, 2 * kPage);
    }
  }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;
  bool Ready() const { return base_ != MAP_FAILED; }
  uint8_t* First() const { return base_; }

 private:
  uint8_t* base_ = static_cast<uint8_t*>(MAP_FAILED);
};

struct GoneBad {
  const char* name;
  std::function<bool(uint8_t* page)> spoil;  // makes the page unwritable; false on failure
};

const GoneBad kWays[] = {
    {"MadeReadOnly", [](uint8_t* p) { return mprotect(p, kPage, PROT_READ) == 0; }},
    {"RemappedReadOnly",
     [](uint8_t* p) {
       return mmap(p, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == p;
     }},
    {"MadeInaccessible", [](uint8_t* p) { return mprotect(p, kPage, PROT_NONE) == 0; }},
};

class StalePointerTest : public EngineTest, public ::testing::WithParamInterface<GoneBad> {};

// Each result export first writes into the page (so that the engine has seen it writable), then
// is called again once the page has gone bad.
TEST_P(StalePointerTest, AResultPageThatWentBadGives30007) {
  midi_.AddDevice("recording");
  ASSERT_EQ(TaktorOpen(kClient, 0), 0);
  int16_t count = 0;
  ASSERT_EQ(TaktorOutGetNumDevs(kClient, &count), 0);
  ASSERT_GT(count, 0);
  const uint16_t recordsSize = static_cast<uint16_t>(count * sizeof(TaktorDeviceRecord));
  ASSERT_LE(recordsSize, kPage);
  struct Call {
    const char* name;
    std::function<int16_t(uint8_t*)> call;
  };
  const Call calls[] = {
      {"TaktorGetWord",
       [](uint8_t* p) {
         return TaktorGetWord(kClient, PROP_INTERFACE_LEVEL, reinterpret_cast<uint16_t*>(p));
       }},
      {"TaktorGetLong", [](uint8_t* p) { return TaktorGetLong(kClient, PROP_OPTION_MASK, p); }},
      {"TaktorGetLong (title)", [](uint8_t* p) { return TaktorGetLong(kClient, PROP_TITLE, p); }},
      {"TaktorOutGetNumDevs",
       [](uint8_t* p) { return TaktorOutGetNumDevs(kClient, reinterpret_cast<int16_t*>(p)); }},
      {"TaktorOutGetDevCaps",
       [&](uint8_t* p) {
         return TaktorOutGetDevCaps(kClient, reinterpret_cast<TaktorDeviceRecord*>(p), recordsSize);
       }},
  };
  for (const Call& c : calls) {
    Pages pages;
    ASSERT_TRUE(pages.Ready());
    // (The title without a song answers 30030, and writes its placeholder all the same.)
    EXPECT_NE(c.call(pages.First()), ERR_BAD_POINTER) << c.name << " into a writable page";
    ASSERT_TRUE(GetParam().spoil(pages.First())) << "the page could not be spoiled";
    EXPECT_EQ(c.call(pages.First()), ERR_BAD_POINTER) << c.name;
  }
}

// The input pointers: TaktorPlay's ports and TaktorLoad's path, unreadable, or a path that runs
// into an unreadable page before its end.
TEST_P(StalePointerTest, AnUnreadableInputGives30007) {
  const auto device = static_cast<int16_t>(midi_.AddDevice("recording"));
  ASSERT_EQ(TaktorOpen(kClient, 0), 0);
  SongBuilder song;
  song.Track(0).Channel(0).Events({Note(60, 48, 40, 100)});
  const std::string path = song.WriteTemp("stale-pointer");
  ASSERT_EQ(TaktorLoad(kClient, path.c_str()), 0);

  Pages ports;
  ASSERT_TRUE(ports.Ready());
  const int16_t ids[2] = {device, device};
  std::memcpy(ports.First(), ids, sizeof ids);
  ASSERT_TRUE(GetParam().spoil(ports.First()));
  if (std::string(GetParam().name) == "MadeInaccessible") {
    EXPECT_EQ(TaktorPlay(kClient, reinterpret_cast<const int16_t*>(ports.First()), 2),
              ERR_BAD_POINTER);
    EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);

    Pages name;
    ASSERT_TRUE(name.Ready());
    std::memcpy(name.First(), path.c_str(), path.size() + 1);
    ASSERT_TRUE(GetParam().spoil(name.First()));
    EXPECT_EQ(TaktorLoad(kClient, reinterpret_cast<const char*>(name.First())), ERR_BAD_POINTER);
  } else {
    // A page that is only read-only reads as it stood.
    EXPECT_EQ(TaktorPlay(kClient, reinterpret_cast<const int16_t*>(ports.First()), 1), 0);
    EXPECT_EQ(TaktorStop(kClient, 1), 0);
  }

  // A path whose last bytes fill its page, with no NUL before the inaccessible one.
  Pages runs;
  ASSERT_TRUE(runs.Ready());
  char* end = reinterpret_cast<char*>(runs.First()) + kPage - path.size();
  std::memcpy(end, path.data(), path.size());
  EXPECT_EQ(TaktorLoad(kClient, end), ERR_BAD_POINTER);
  // With its NUL in the page it loads.
  end[path.size() - 1] = '\0';
  std::memcpy(end - 1, path.data(), path.size());
  EXPECT_EQ(TaktorLoad(kClient, end - 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, StalePointerTest, ::testing::ValuesIn(kWays),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace taktor::test
