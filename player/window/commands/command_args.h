// The arguments of the player's commands: how each one travels in a command's lParam. A command
// carries two 16-bit values (the low word first), one 16-bit value in the low word, or a
// pointer. This is the one place that packs and unpacks them: CommandArg(argument) packs,
// ArgOf<Type>(lParam) (or the Of function of a one-value argument) unpacks.
#pragma once

#include <cstdint>
#include <type_traits>

namespace taktor::window {

// Two 16-bit values in one argument, and the engine's ranges that come packed the same way
// (PROP_MME_PERIOD_RANGE, PROP_SMPU_PERIOD_RANGE).
struct WordPair {
  uint16_t low;
  uint16_t high;
};
constexpr intptr_t CommandArg(WordPair words) {
  return static_cast<intptr_t>(static_cast<uint32_t>(words.low) |
                               (static_cast<uint32_t>(words.high) << 16));
}
constexpr WordPair WordsOf(intptr_t lParam) {
  return {static_cast<uint16_t>(lParam & 0xFFFF), static_cast<uint16_t>((lParam >> 16) & 0xFFFF)};
}

// One 16-bit value in the low word: a button's id (BTN_NOTIFY_UP, BTN_NOTIFY_DOWN), the memo's
// show flag (CMD_SET_SONG_TEXT to the memo window).
constexpr intptr_t WordArg(uint16_t value) {
  return CommandArg(WordPair{value, 0});
}
constexpr uint16_t WordOf(intptr_t lParam) {
  return WordsOf(lParam).low;
}
// A signed 16-bit value in the low word (CMD_SET_TEMPO, DEG_SET_VALUE).
constexpr intptr_t ValueArg(int16_t value) {
  return WordArg(static_cast<uint16_t>(value));
}
constexpr int16_t ValueOf(intptr_t lParam) {
  return static_cast<int16_t>(WordOf(lParam));
}

// A control's notification to its parent, sent with the control's id as the command: a spin's
// SPIN_BEFORE_STEP and SPIN_CHANGED, a dialog button's BN_CLICKED, a combo box's CBN_SELCHANGE.
struct ControlNotice {
  uint16_t id;
  uint16_t notification;
};

// The range of a spin or a numeric edit control (CMD_SET_TEMPO_RANGE, DEG_SET_RANGE, the answer
// of DEG_GET_RANGE); the controls keep it in its 32-bit form (RangeWord).
struct ValueRange {
  int16_t minimum;
  int16_t maximum;
  bool operator==(const ValueRange&) const = default;
};

// CMD_BUTTON_DOWN and CMD_BUTTON_QUIET: a toolbar button and its new state.
struct ButtonPress {
  uint16_t button;
  uint16_t state;
};

// CMD_BUTTON_ENABLE and CMD_BUTTON_DISABLE: a toolbar button, and whether it repaints at once.
struct ButtonSwitch {
  uint16_t button;
  bool repaintNow;
};

// BTN_SET_STATE: a bitmap button's new state word, and whether it repaints at once.
struct ButtonLook {
  uint16_t state;
  bool repaintNow;
};

// CMD_SHOW_TEMPO: the song's base tempo and the current one; kNoTempo when no song is loaded.
struct ShownTempo {
  uint16_t base;
  uint16_t current;
};
inline constexpr ShownTempo kNoTempo{0xFFFF, 0xFFFF};

// Each argument above is two 16-bit values, its first member in the low word: a signed value
// travels as its 16-bit pattern, a flag as 0 or 1 (and any non-zero word reads as set).
template <class T>
concept TwoWordArg = std::is_same_v<T, ControlNotice> || std::is_same_v<T, ValueRange> ||
    std::is_same_v<T, ButtonPress> || std::is_same_v<T, ButtonSwitch> ||
    std::is_same_v<T, ButtonLook> || std::is_same_v<T, ShownTempo>;
template <TwoWordArg T>
constexpr intptr_t CommandArg(T arg) {
  const auto [first, second] = arg;
  return CommandArg(WordPair{static_cast<uint16_t>(first), static_cast<uint16_t>(second)});
}
template <TwoWordArg T>
constexpr T ArgOf(intptr_t lParam) {
  const auto [first, second] = T{};
  const WordPair words = WordsOf(lParam);
  return T{static_cast<std::remove_cv_t<decltype(first)>>(words.low),
           static_cast<std::remove_cv_t<decltype(second)>>(words.high)};
}
// A range in the 32-bit form the spin and the numeric edit control keep.
constexpr uint32_t RangeWord(ValueRange range) {
  return static_cast<uint32_t>(CommandArg(range));
}

// CMD_FIT_WIDTH: the main window's new client width (the high word; the low word is 0).
struct ClientWidth {
  uint16_t width;
};
constexpr intptr_t CommandArg(ClientWidth client) {
  return CommandArg(WordPair{0, client.width});
}
constexpr ClientWidth ClientWidthOf(intptr_t lParam) {
  return {WordsOf(lParam).high};
}

// A text the command passes by pointer, valid until the command is handled: CMD_LOAD_SONG's
// path, CMD_SET_SONG_TEXT's title, CMD_SET_TIME_TEXT's time.
inline intptr_t CommandArg(const char* text) {
  return reinterpret_cast<intptr_t>(text);
}
inline const char* TextOf(intptr_t lParam) {
  return reinterpret_cast<const char*>(lParam);
}
// CMD_SET_TIME_TEXT's lParam that repaints the stored text instead of setting one.
inline constexpr intptr_t kRepaintText = 1;

}  // namespace taktor::window
