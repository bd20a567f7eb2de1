// What every fuzz target shares: a failed check that libFuzzer reports as a crash (with the
// input saved), and a scratch folder of the target's own for the files it hands to readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace taktor::fuzz {

// Prints the failed condition and aborts, so that the input is kept as a finding.
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line,
                              const std::string& detail);

#define FUZZ_CHECK(condition, detail)                                      \
  do {                                                                     \
    if (!(condition)) {                                                    \
      ::taktor::fuzz::CheckFailed(#condition, __FILE__, __LINE__, detail); \
    }                                                                      \
  } while (0)

// A fresh folder for this process (in /dev/shm when there is one), removed at exit; also the
// configuration folder (TAKTOR_CONFIG_DIR), so that no user setting reaches a target.
const std::string& ScratchFolder();

// Writes `bytes` to `name` in the scratch folder, replacing what was there; returns the path.
std::string WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t size);
std::string WriteScratchFile(const std::string& name, std::string_view text);

// Splits fuzz input into parts at a separator line, so that one input drives several readers.
class InputParts {
 public:
  InputParts(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  // The text up to the next `separator` (which is consumed), or all that is left.
  std::string_view Next(std::string_view separator);
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace taktor::fuzz
