/*
 * Turns fixed-size byte fields into strings, and a block of equally long memo lines into a list by
 * trimming each one.
 */
#include "platform/text_fields.h"

#include <cstring>

namespace taktor::platform {
namespace {
constexpr size_t kMemoLineCount = 12;
}  // namespace

std::string TrimField(const char* field, size_t size) {
  const void* nul = std::memchr(field, 0, size);
  size_t n = nul ? static_cast<const char*>(nul) - field : size;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\t')) {
    --n;
  }
  return std::string(field, n);
}

std::vector<std::string> MemoLines(const char* memo, size_t lineSize) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < kMemoLineCount; ++i) {
    lines.push_back(TrimField(memo + i * lineSize, lineSize));
  }
  // Blank lines between texts stay, so an entry's index is still its line's place in the memo.
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

}  // namespace taktor::platform
