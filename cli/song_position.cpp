/*
 * Turns the text of a position into a unit and a value, and picks the engine property that fits
 * the unit. AddPositionOption runs the parser while the arguments are walked and stores the
 * result; StartProperty and SeekProperty later choose by the stored unit, so unit and value must
 * stay together.
 */
#include "cli/song_position.h"

#include <cmath>

#include "cli/arg_parse.h"
#include "taktor/taktor_ex.h"

namespace taktor::cli {
namespace {

constexpr uint64_t kMostMs = 24ull * 3600 * 1000;  // a day, as far as the engine looks

// The digit test comes before the parse so that signs, blanks and an empty text are refused.
// Callers pass limits of 65535 or less, so the cast loses nothing.
std::optional<uint32_t> WholeAtMost(const std::string& digits, int64_t most) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const auto n = ParseWholeInt(digits);
  if (!n || *n < 0 || *n > most) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(*n);
}

// "1:02:30.5" splits into three parts and gives 30500 + 120000 + 3600000 = 3750500 ms.
std::optional<uint32_t> TimeMs(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1) {
    parts.push_back(text.substr(from, colon - from));
  }
  parts.push_back(text.substr(from));
  if (parts.size() < 2 || parts.size() > 3) {
    return std::nullopt;
  }
  // The seconds: two digits, with a fraction or not.
  const std::string seconds = parts.back();
  const size_t dot = seconds.find('.');
  // Without a dot, substr takes the whole part. "1:5" is refused since it has one digit of
  // seconds.
  const auto whole = WholeAtMost(seconds.substr(0, dot), 59);
  if (!whole || seconds.substr(0, dot).size() != 2) {
    return std::nullopt;
  }
  uint64_t ms = uint64_t{*whole} * 1000;
  if (dot != std::string::npos) {
    const std::string fraction = seconds.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 3 || !WholeAtMost(fraction, 999)) {
      return std::nullopt;
    }
    // Read as a decimal fraction, "5" is 500 ms and "05" is 50. Rounding keeps a product just
    // under a whole number from losing a millisecond.
    ms += static_cast<uint64_t>(std::lround(std::stod("0." + fraction) * 1000));
  }
  const bool hours = parts.size() == 3;
  // Without hours the minutes may pass 59: "90:00" is 5400000 ms.
  const auto minutes = WholeAtMost(parts[hours ? 1 : 0], hours ? 59 : 24 * 60);
  if (!minutes || (hours && parts[1].size() != 2)) {
    return std::nullopt;
  }
  ms += uint64_t{*minutes} * 60000;
  if (hours) {
    const auto h = WholeAtMost(parts[0], 24);
    if (!h) {
      return std::nullopt;
    }
    ms += uint64_t{*h} * 3600000;
  }
  // The limits of the single parts still let 24:59:59 through; here 24:00:00 is the last time
  // taken.
  if (ms > kMostMs) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(ms);
}

}  // namespace

std::optional<SongPositionArg> ParseSongPosition(const std::string& text) {
  if (text.rfind("bar:", 0) == 0) {
    const auto bar = WholeAtMost(text.substr(4), 0xFFFF);
    if (!bar || *bar < 1) {
      return std::nullopt;
    }
    return SongPositionArg{TAKTOR_POSITION_MEASURE, *bar};
  }
  const auto ms = TimeMs(text);
  if (!ms) {
    return std::nullopt;
  }
  return SongPositionArg{TAKTOR_POSITION_MS, *ms};
}

void AddPositionOption(std::vector<Option>& table, const char* name,
                       std::optional<SongPositionArg>* out) {
  // The lambda keeps both pointers, so `name` and `out` must outlive the table. A refused text
  // leaves `*out` as it was; a repeated option overwrites it.
  table.push_back({name, nullptr, true, [name, out](const std::string& v) {
                     const auto position = ParseSongPosition(v);
                     if (!position) {
                       return std::string(name) +
                              " wants a time as m:ss (1:30, 1:30.5) or a measure as bar:N, not '" +
                              v + "'";
                     }
                     *out = position;
                     return std::string();
                   }});
}

uint16_t StartProperty(const SongPositionArg& position) {
  return position.unit == TAKTOR_POSITION_MEASURE ? PROP_START_MEASURE : PROP_START_MS;
}

uint16_t SeekProperty(const SongPositionArg& position) {
  return position.unit == TAKTOR_POSITION_MEASURE ? PROP_SEEK_MEASURE : PROP_SEEK_MS;
}

}  // namespace taktor::cli
