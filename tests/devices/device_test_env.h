// Environment for device tests: a fresh configuration folder and environment variables that are
// put back as they were when the test ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/profile.h"

namespace taktor::platform::test_env {

class ScopedEnv {
 public:
  // Sets `name` to `value`, or unsets it for nullptr.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A configuration folder of the test's own, with platform.ini settings written by Set.
class TempConfig {
 public:
  explicit TempConfig(const std::string& tag)
      : dir_(std::filesystem::temp_directory_path() /
             ("taktor_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++count_))),
        env_("TAKTOR_CONFIG_DIR", (std::filesystem::create_directories(dir_), dir_.c_str())) {}
  ~TempConfig() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  bool Set(const char* section, const char* key, const std::string& value) {
    return WritePrivateProfileString(section, key, value.c_str(), "platform.ini");
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  static inline int count_ = 0;
  std::filesystem::path dir_;
  ScopedEnv env_;
};

}  // namespace taktor::platform::test_env
