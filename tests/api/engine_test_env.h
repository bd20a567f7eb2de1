// A fresh engine for every test: its own configuration folder, the manual clock and timer, and
// recording MIDI devices; whatever the test left open is closed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine_state.h"
#include "platform/testing/manual_time.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"

namespace taktor::test {

constexpr uint16_t kClient = 0x0701;
constexpr uint16_t kWindow = 0x0C01;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/taktor-api-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configDir_ = pattern;
    setenv("TAKTOR_CONFIG_DIR", configDir_.c_str(), 1);
    engine::ResetEngineState();
    time_.Install();
    midi_.Install();
  }

  void TearDown() override {
    const uint16_t open = engine::g_engine.clientHandle.load();
    if (open != 0) {
      TaktorClose(open);
    }
    engine::ResetEngineState();
    unsetenv("TAKTOR_CONFIG_DIR");
    std::filesystem::remove_all(configDir_);
  }

  // Appends `text` (lines of "[Section]" and "Key=Value") to the INI file `name`.
  void WriteIni(const std::string& name, const std::string& text) {
    std::ofstream(configDir_ + "/" + name, std::ios::app) << text;
  }

  void Open() { ASSERT_EQ(TaktorOpen(kClient, kWindow), 0); }

  std::string configDir_;
  platform::testing::ManualTime time_;
  platform::testing::RecordingMidiOut midi_{time_};
};

// One page of memory that may be read but not written.
class ReadOnlyPage {
 public:
  ReadOnlyPage() { memory_ = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }
  ~ReadOnlyPage() {
    if (memory_ != MAP_FAILED) {
      munmap(memory_, kSize);
    }
  }
  ReadOnlyPage(const ReadOnlyPage&) = delete;
  ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;

  template <typename T>
  T* As() const {
    return static_cast<T*>(memory_);
  }
  static constexpr size_t kSize = 4096;

 private:
  void* memory_;
};

}  // namespace taktor::test
