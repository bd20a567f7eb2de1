/*
 * Walks UTF-8 text by finding each sequence's length from its first byte and then its code point,
 * to filter the text for printing and to measure it in columns. DisplayPath first settles the
 * encoding with ValidUtf8 and then filters through TerminalSafe. DisplayColumns and CutToColumns
 * share ForEachCharacter and Columns, so a cut and a measurement agree on widths.
 */
#include "cli/terminal_text.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "player/core/text/cp932_to_utf8.h"

namespace taktor::cli {
namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) {
    return 4;
  }
  if (lead >= 0xE0) {
    // 0xF8 and above start no UTF-8 sequence and count as one byte.
    return lead < 0xF0 ? 3 : 1;
  }
  if (lead >= 0xC0) {
    return 2;
  }
  return 1;
}

// The code point of the sequence at `at` (`length` bytes, from SequenceLength).
uint32_t CodePoint(const std::string& text, size_t at, size_t length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  switch (length) {
    case 2:
      return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
    case 3:
      // The bytes E3 81 82 give 0x3000 | 0x40 | 0x02 = 0x3042.
      return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    case 4:
      return (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
             (byte(3) & 0x3Fu);
    default:
      return byte(0);
  }
}

int Columns(uint32_t c) {
  const bool halfWidthKatakana = c >= 0xFF61 && c <= 0xFF9F;
  return c < 0x80 || halfWidthKatakana ? 1 : 2;
}

// Calls `each(at, length, codePoint)` for every character of `text`; a sequence cut short by
// the end of the text counts as its bytes alone.
template <typename Each>
void ForEachCharacter(const std::string& text, Each each) {
  for (size_t at = 0; at < text.size();) {
    size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
    if (at + length > text.size()) {
      length = 1;
    }
    if (!each(at, length, CodePoint(text, at, length))) {
      return;
    }
    at += length;
  }
}

constexpr uint32_t kEscape = 0x1B;

bool IsControl(uint32_t c) {
  // 0x80 to 0x9F are the C1 controls; 0x9B among them is CSI, the one-character form of ESC [.
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

bool ValidUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t length = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
    // Lead bytes 0x80 to 0xBF get length 0 above; 0xC0 and 0xC1 could only encode ASCII in an
    // overlong form.
    if (length == 0 || (length > 1 && c < 0xC2) || at + length > text.size()) {
      return false;
    }
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        return false;
      }
    }
    at += length;
  }
  return true;
}

}  // namespace

std::string DisplayPath(const std::string& path) {
  return TerminalSafe(ValidUtf8(path) ? path : player::Cp932ToUtf8(path.data(), path.size()));
}

std::string TerminalSafe(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    if (c == kEscape) {
      // ESC [ parameters final (CSI), or ESC and the one character after it.
      size_t end = at + 1;
      if (end < utf8.size() && utf8[end] == '[') {
        ++end;
        // In ESC [31m the parameters 3 and 1 are skipped, and m, within 0x40 to 0x7E, ends the
        // sequence.
        while (end < utf8.size() && !(utf8[end] >= 0x40 && utf8[end] <= 0x7E)) {
          ++end;
        }
      }
      // Steps past the final character; for a sequence cut off by the end of the text this lands
      // beyond size(), which ends the loop.
      at = end + 1;
      continue;
    }
    size_t length = SequenceLength(c);
    if (at + length > utf8.size()) {
      length = 1;
    }
    const uint32_t code = CodePoint(utf8, at, length);
    if (IsControl(code)) {
      out.push_back(' ');
    } else {
      out.append(utf8, at, length);
    }
    at += length;
  }
  return out;
}

int DisplayColumns(const std::string& utf8) {
  int used = 0;
  ForEachCharacter(utf8, [&](size_t, size_t, uint32_t c) {
    used += Columns(c);
    return true;
  });
  return used;
}

std::string CutToColumns(const std::string& utf8, int columns) {
  int used = 0;
  size_t end = 0;
  ForEachCharacter(utf8, [&](size_t at, size_t length, uint32_t c) {
    // Stops before a character that does not fit whole: at 2 columns, an A (1) followed by a kanji
    // (2) would need 3, so just the A is kept.
    if (used + Columns(c) > columns) {
      return false;
    }
    used += Columns(c);
    end = at + length;
    return true;
  });
  return utf8.substr(0, end);
}

bool TakesEscapes(int fd) {
  const char* term = std::getenv("TERM");
  // An unset TERM counts as able; only the value "dumb" rules a terminal out.
  return isatty(fd) != 0 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

}  // namespace taktor::cli
