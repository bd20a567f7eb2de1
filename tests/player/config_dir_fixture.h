// A fresh configuration folder (TAKTOR_CONFIG_DIR) for every test, removed afterwards, with small
// helpers to prepare and inspect Taktor.ini and other files in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile.h"

namespace taktor::player::testing {

class ConfigDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "taktor-player-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TAKTOR_CONFIG_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A path inside the test's folder.
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteText(const std::string& name, const std::string& text) const {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void SetIni(const char* section, const char* key, const char* value) const {
    ASSERT_TRUE(platform::WritePrivateProfileString(section, key, value, "Taktor.ini"));
  }
  // The value in Taktor.ini, or "<missing>".
  static std::string Ini(const char* section, const char* key) {
    char buffer[300];
    platform::GetPrivateProfileString(section, key, "<missing>", buffer, sizeof buffer,
                                      "Taktor.ini");
    return buffer;
  }
  std::string IniText() const { return ReadText(PathOf("Taktor.ini")); }

  std::filesystem::path dir_;
};

}  // namespace taktor::player::testing
