// Line classification and editing of profile files.
#include "platform/linux/profile_document.h"

#include <algorithm>

namespace taktor::platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(x) == FoldCase(y);
         });
}

// "[name]" (blanks allowed around and inside the brackets) gives name.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() != '[') {
    return std::nullopt;
  }
  const size_t close = text.find(']');
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  return Trim(text.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  const std::string_view text = Trim(line);
  return !text.empty() && text.front() == ';';
}

struct Entry {
  std::string_view key;
  std::optional<std::string_view> value;  // none for a line without '='
};

// "key = value"; a line without '=' names a key that has no value. Comments and blank lines are
// no entries (the caller has already told section headers apart).
std::optional<Entry> ParseEntry(std::string_view line) {
  if (IsComment(line) || Trim(line).empty()) {
    return std::nullopt;
  }
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    return Entry{Trim(line), std::nullopt};
  }
  Entry entry{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
  std::string_view& value = *entry.value;
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return entry;
}

bool HasLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A value as it is stored so that reading gives it back: one with blanks at an end, or in
// quotes of its own, would lose them to the reader's trimming, so it is stored in quotes.
std::string StoredValue(std::string_view value) {
  const bool blankEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (blankEnd || quoted) {
    return "\"" + std::string(value) + "\"";
  }
  return std::string(value);
}

}  // namespace

ProfileDocument::ProfileDocument(std::string_view text) {
  // A UTF-8 byte order mark belongs to the file, not to its first line.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    byteOrderMark_ = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines_.push_back({std::string(text), ""});
      break;
    }
    const bool crlf = end > 0 && text[end - 1] == '\r';
    lines_.push_back({std::string(text.substr(0, crlf ? end - 1 : end)), crlf ? "\r\n" : "\n"});
    text.remove_prefix(end + 1);
  }
  if (!lines_.empty() && !lines_.front().end.empty()) {
    lineEnd_ = lines_.front().end;
  }
}

std::string ProfileDocument::Text() const {
  std::string text(byteOrderMark_ ? kByteOrderMark : std::string_view());
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    text += line.text;
    // A line that was last without a line end, and is last no more, takes the usual one. A line
    // whose text ends in CR needs CR LF after it, or the CR would be read as part of its end.
    std::string_view end = line.end;
    if (end.empty() && i + 1 < lines_.size()) {
      end = lineEnd_;
    }
    if (end == "\n" && !line.text.empty() && line.text.back() == '\r') {
      end = "\r\n";
    }
    text += end;
  }
  return text;
}

void ProfileDocument::Insert(size_t at, std::string text) {
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), lineEnd_});
}

std::optional<ProfileDocument::Range> ProfileDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].text);
    if (!name || !SameName(*name, Trim(section))) {
      continue;
    }
    size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end].text)) {
      ++end;
    }
    return Range{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> ProfileDocument::FindKey(const Range& range, std::string_view key) const {
  for (size_t i = range.header + 1; i < range.end; ++i) {
    const auto entry = ParseEntry(lines_[i].text);
    if (entry && SameName(entry->key, Trim(key))) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ProfileDocument::Value(std::string_view section,
                                                  std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) {
    return std::nullopt;
  }
  const auto line = FindKey(*range, key);
  if (!line) {
    return std::nullopt;
  }
  const auto value = ParseEntry(lines_[*line].text)->value;
  if (!value) {
    return std::nullopt;
  }
  return std::string(*value);
}

std::optional<std::vector<std::string>> ProfileDocument::Keys(std::string_view section) const {
  const auto range = FindSection(section);
  if (!range) {
    return std::nullopt;
  }
  std::vector<std::string> keys;
  for (size_t i = range->header + 1; i < range->end; ++i) {
    // A nameless entry ("=value") would end the NUL-separated list early.
    const auto entry = ParseEntry(lines_[i].text);
    if (entry && !entry->key.empty()) {
      keys.emplace_back(entry->key);
    }
  }
  return keys;
}

std::vector<std::string> ProfileDocument::Sections() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (const auto name = SectionName(line.text)) {
      names.emplace_back(*name);
    }
  }
  return names;
}

bool ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  for (const std::string_view text : {section, key, value}) {
    if (HasLineEnd(text)) {
      return false;
    }
  }
  const std::string_view trimmedKey = Trim(key);
  const auto range = FindSection(section);
  if (!range) {
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) {
      Insert(lines_.size(), "");
    }
    Insert(lines_.size(), "[" + std::string(Trim(section)) + "]");
    Insert(lines_.size(), std::string(trimmedKey) + "=" + StoredValue(value));
    return true;
  }
  if (const auto line = FindKey(*range, key)) {
    // Keep the key as the file spells it.
    const std::string_view existing = ParseEntry(lines_[*line].text)->key;
    lines_[*line].text = std::string(existing) + "=" + StoredValue(value);
    return true;
  }
  // After the section's last non-blank line, so that a blank line before the next section stays.
  size_t at = range->end;
  while (at > range->header + 1 && Trim(lines_[at - 1].text).empty()) {
    --at;
  }
  Insert(at, std::string(trimmedKey) + "=" + StoredValue(value));
  return true;
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  const auto range = FindSection(section);
  if (!range) {
    return false;
  }
  const auto line = FindKey(*range, key);
  if (!line) {
    return false;
  }
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
  return true;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
  const auto range = FindSection(section);
  if (!range) {
    return false;
  }
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
               lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
  return true;
}

}  // namespace taktor::platform
