// Profile files kept in memory: the profile functions read and write texts held here instead of
// files, for callers that go through them many thousand times (the settings fuzz target).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace taktor::platform::testing {

class MemoryProfiles : public ProfileStore {
 public:
  ~MemoryProfiles() override;

  // Installs this store in place of the files; the destructor puts the files back.
  void Install();

  // Files are named as the profile functions are given them, exactly (no folder, no case rule).
  void Put(const std::string& file, std::string text) { files_[file] = std::move(text); }
  std::optional<std::string> Text(const std::string& file) const;

  std::optional<std::string> Read(const char* file) override;
  bool Write(const char* file, const std::string& text) override;

 private:
  std::map<std::string, std::string, std::less<>> files_;
  bool installed_ = false;
};

}  // namespace taktor::platform::testing
