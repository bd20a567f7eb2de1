// Text for a terminal: song texts made harmless to print, and their width in columns.
#pragma once

#include <string>

namespace taktor::cli {

// Whether `fd` is a terminal that takes escape sequences (not TERM=dumb).
bool TakesEscapes(int fd);

// `utf8` without anything a terminal would act on: escape sequences (old songs colour their
// titles with them) are dropped, every other control character becomes a blank.
std::string TerminalSafe(const std::string& utf8);

// A path as the terminal shows it: taken as UTF-8 when it is valid UTF-8, else as Shift-JIS
// (the code page of the songs' own folders and queue files), and made TerminalSafe.
std::string DisplayPath(const std::string& path);

// The columns `utf8` takes on a terminal. Only ASCII and half-width katakana count as one
// column; every other character counts as two, so that text of ambiguous width never takes
// more room than was counted.
int DisplayColumns(const std::string& utf8);

// The longest start of `utf8` that takes at most `columns` columns, cut between characters.
std::string CutToColumns(const std::string& utf8, int columns);

}  // namespace taktor::cli
