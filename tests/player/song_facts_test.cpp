// How the front ends name a song's key byte.
#include "player/core/preview/song_facts.h"

#include <gtest/gtest.h>

namespace taktor::player {
namespace {

TEST(SongFacts, KeyBytesAsStored) {
  struct Case {
    uint8_t key;
    const char* name;
  };
  const Case cases[] = {
      {0x00, "C major"},  {0x03, "A major"},  {0x07, "C# major"}, {0x08, "C major"},
      {0x0B, "Eb major"}, {0x0F, "Cb major"}, {0x10, "A minor"},  {0x13, "F# minor"},
      {0x1B, "C minor"},  {0x1F, "Ab minor"}, {0xE3, "A major"},  // bits above 4 are not the key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyText(c.key), c.name) << std::hex << int{c.key};
  }
}

}  // namespace
}  // namespace taktor::player
