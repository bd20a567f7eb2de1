// One profile (INI) file as lines of text, with lookups and edits that keep every line they do
// not change exactly as it was. Sections and keys compare without regard to ASCII case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taktor::platform {

class ProfileDocument {
 public:
  ProfileDocument() = default;
  // Splits `text` into lines. Each line keeps its own end for writing: LF, CR LF (the CR before
  // an LF belongs to the line end, so a line "v CR CR LF" holds "v CR"), or none for a last line
  // without LF (a CR there belongs to the line). New lines take the first line's end; a leading
  // UTF-8 byte order mark is kept.
  explicit ProfileDocument(std::string_view text);

  std::string Text() const;

  // The value of `key` in `section` (blanks trimmed, one pair of double quotes removed);
  // nothing when the section or the key is missing, or when the key's line has no '='. The first
  // of duplicate sections and of duplicate keys counts.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // The key names of `section` in file order (lines without '=' included); nothing when the
  // section is missing.
  std::optional<std::vector<std::string>> Keys(std::string_view section) const;
  std::vector<std::string> Sections() const;

  // Replaces the key's line (also one without '='), or adds the key at the end of its section, or
  // adds the section with the key at the end of the file. Refuses (false, nothing changed) a
  // section, key or value holding CR or LF, which no line can hold: escaping them instead would
  // give a meaning to bytes that files written by other programs hold as they stand.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Each returns false when there was nothing to delete.
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

 private:
  struct Range {
    size_t header;  // index of the "[section]" line
    size_t end;     // index of the next section's header, or the number of lines
  };
  std::optional<Range> FindSection(std::string_view section) const;
  std::optional<size_t> FindKey(const Range& range, std::string_view key) const;

  struct Line {
    std::string text;
    std::string end;  // "\n", "\r\n", or empty for a last line without LF
  };
  void Insert(size_t at, std::string text);

  std::vector<Line> lines_;
  std::string lineEnd_ = "\n";
  bool byteOrderMark_ = false;
};

}  // namespace taktor::platform
