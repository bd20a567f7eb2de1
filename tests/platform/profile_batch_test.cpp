// Reads within a ProfileReadBatch: each file is read once, a write makes the next call read it
// again, and outside a batch every call reads afresh.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/profile.h"
#include "platform/testing/memory_profiles.h"

namespace taktor::platform {
namespace {

// Counts the reads of each file the profile functions ask the store for.
class CountingProfiles : public testing::MemoryProfiles {
 public:
  std::optional<std::string> Read(const char* file) override {
    ++reads[file];
    return MemoryProfiles::Read(file);
  }
  std::map<std::string, int> reads;
};

std::string Value(const char* key, const char* file) {
  char text[32];
  GetPrivateProfileString("S", key, "none", text, sizeof text, file);
  return text;
}

class ProfileBatchTest : public ::testing::Test {
 protected:
  ProfileBatchTest() {
    store_.Put("a.ini", "[S]\nx=1\ny=2\n");
    store_.Put("b.ini", "[S]\nx=3\n");
    store_.Install();
  }
  CountingProfiles store_;
};

TEST_F(ProfileBatchTest, EachFileIsReadOnceWhileABatchLives) {
  {
    const ProfileReadBatch batch;
    {
      const ProfileReadBatch inner;  // ending an inner batch keeps what the outer one read
      EXPECT_EQ(Value("x", "a.ini"), "1");
    }
    EXPECT_EQ(Value("y", "a.ini"), "2");
    EXPECT_EQ(Value("x", "b.ini"), "3");
    EXPECT_EQ(Value("z", "b.ini"), "none");
    EXPECT_EQ(Value("x", "missing.ini"), "none");
    EXPECT_EQ(Value("y", "missing.ini"), "none");
    EXPECT_EQ(GetPrivateProfileInt("S", "y", 0, "a.ini"), 2);
    EXPECT_EQ(store_.reads,
              (std::map<std::string, int>{{"a.ini", 1}, {"b.ini", 1}, {"missing.ini", 1}}));
  }
  // After the batch every call reads the file again, and sees what changed meanwhile.
  store_.Put("a.ini", "[S]\nx=9\n");
  EXPECT_EQ(Value("x", "a.ini"), "9");
  EXPECT_EQ(Value("x", "a.ini"), "9");
  EXPECT_EQ(store_.reads["a.ini"], 3);
}

TEST_F(ProfileBatchTest, AWriteInABatchIsReadBack) {
  const ProfileReadBatch batch;
  EXPECT_EQ(Value("x", "a.ini"), "1");
  ASSERT_TRUE(WritePrivateProfileString("S", "x", "5", "a.ini"));
  EXPECT_EQ(Value("x", "a.ini"), "5");
  EXPECT_EQ(Value("y", "a.ini"), "2");
  ASSERT_TRUE(WritePrivateProfileString("S", "y", nullptr, "a.ini"));
  EXPECT_EQ(Value("y", "a.ini"), "none");
  EXPECT_EQ(Value("x", "b.ini"), "3");
  // The written file is read again after each write; the other one only once.
  EXPECT_EQ(store_.reads, (std::map<std::string, int>{{"a.ini", 3}, {"b.ini", 1}}));
}

}  // namespace
}  // namespace taktor::platform
