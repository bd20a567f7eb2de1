// Profile writes from two threads of one process: every write reads the file and replaces it, so
// writes that overlapped would lose each other's keys.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/profile.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace taktor::platform {
namespace {

TEST(ProfileThreadsTest, ConcurrentWritersLoseNoUpdate) {
  test::TempFolder folder;
  test::ScopedEnv env("TAKTOR_CONFIG_DIR", folder.Path().c_str());
  constexpr int kKeysPerThread = 150;
  auto writer = [](const char* prefix) {
    for (int i = 0; i < kKeysPerThread; ++i) {
      const std::string key = prefix + std::to_string(i);
      WritePrivateProfileString("Shared", key.c_str(), key.c_str(), "Taktor.ini");
    }
  };
  std::thread first(writer, "First");
  std::thread second(writer, "Second");
  first.join();
  second.join();

  for (const char* prefix : {"First", "Second"}) {
    for (int i = 0; i < kKeysPerThread; ++i) {
      const std::string key = prefix + std::to_string(i);
      char value[32];
      GetPrivateProfileString("Shared", key.c_str(), "lost", value, sizeof value, "Taktor.ini");
      EXPECT_EQ(value, key);
    }
  }
}

}  // namespace
}  // namespace taktor::platform
