/*
 * Keeps profile texts in a map by exact file name and, once installed, serves as the profile store
 * until destroyed.
 */
#include "platform/testing/memory_profiles.h"

namespace taktor::platform::testing {

MemoryProfiles::~MemoryProfiles() {
  if (installed_) {
    SetProfileStore(nullptr);
  }
}

void MemoryProfiles::Install() {
  SetProfileStore(this);
  installed_ = true;
}

// Unlike Read, tells a file never stored (nullopt) from one stored empty.
std::optional<std::string> MemoryProfiles::Text(const std::string& file) const {
  const auto found = files_.find(file);
  if (found == files_.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<std::string> MemoryProfiles::Read(const char* file) {
  if (file == nullptr) {
    return std::string();
  }
  // The map's std::less<> allows the lookup by string_view, without building a key string.
  const auto found = files_.find(std::string_view(file));
  return found == files_.end() ? std::string() : found->second;
}

bool MemoryProfiles::Write(const char* file, const std::string& text) {
  if (file == nullptr) {
    return false;
  }
  files_[file] = text;
  return true;
}

}  // namespace taktor::platform::testing
