// The engine's INI keys: read from "TaktorEx.ini", falling back to the player's "Taktor.ini"
// for a key that is missing or empty there, and parsed with clamping instead of failure.
#include "engine/api/engine_settings.h"

#include <cstdint>

#include "engine/engine_state.h"
#include "platform/integer_text.h"
#include "platform/profile.h"

namespace taktor::engine {
namespace {

constexpr const char* kEngineIniFile = "TaktorEx.ini";
constexpr const char* kPlayerIniFile = "Taktor.ini";
constexpr const char* kDefaultSection = "TaktorExDefault";

constexpr uint16_t kMmePeriodDefault = 5;
constexpr uint16_t kMmePeriodMax = 15;
constexpr uint16_t kSmpuPeriodDefault = 15;
constexpr uint16_t kSmpuPeriodMin = 5;
constexpr uint16_t kSmpuPeriodMax = 20;
constexpr uint16_t kMaxLoopPasses = 999;  // what the key's three digits hold
constexpr uint16_t kMaxLoopFadeSeconds = 600;

// A flag key: on when present and nonzero, off when absent.
int16_t ReadFlag(const char* key) {
  char text[4];
  if (!ReadEngineSetting(kDefaultSection, key, text)) {
    return 0;
  }
  return ParseSettingInt(text) != 0 ? 1 : 0;
}

// A count key: 0 when absent or negative, at most `maximum`.
uint16_t ReadBounded(const char* key, uint16_t maximum) {
  char text[4];
  if (!ReadEngineSetting(kDefaultSection, key, text)) {
    return 0;
  }
  const int16_t value = ParseSettingInt(text);
  return value < 0 ? 0 : static_cast<uint16_t>(value > maximum ? maximum : value);
}

uint16_t HalfNotBelow(uint16_t period, uint16_t minimum) {
  const uint16_t half = static_cast<uint16_t>(period / 2);
  return half < minimum ? minimum : half;
}

}  // namespace

bool ReadEngineSetting(const char* section, const char* key, char out[4]) {
  out[0] = '\0';
  platform::GetPrivateProfileString(section, key, "", out, 4, kEngineIniFile);
  if (out[0] == '\0') {
    platform::GetPrivateProfileString(section, key, "", out, 4, kPlayerIniFile);
  }
  return out[0] != '\0';
}

int16_t ParseSettingInt(const char* text) {
  const platform::ScannedInteger n =
      platform::ScanInteger(text, {.hex = true, .blanksAfterSign = true});
  if (n.FitsInt16()) {
    return n.Int16();  // no digits give 0
  }
  if (n.hex) {
    return static_cast<int16_t>(uint16_t{0xFFFF});  // a value above 0xFFFF gives 0xFFFF
  }
  // A positive value above 32767 gives 32767; below -32768 (-32769 included, which has no
  // 16-bit value) the result is -32767.
  return n.negative ? -32767 : 32767;
}

void ReadEngineKeys() {
  EngineState& e = g_engine;
  // Each key may look in both files: they are found and read once for all of them.
  const platform::ProfileReadBatch batch;
  char text[4];

  e.mmePlayTimePeriod = kMmePeriodDefault;
  if (ReadEngineSetting(kDefaultSection, "MMEPlayTimePeriod", text)) {
    // Compared unsigned, so that a negative text ends up at the maximum.
    uint16_t period = static_cast<uint16_t>(ParseSettingInt(text));
    if (period == 0) {
      period = 1;
    }
    if (period < e.timerMinPeriod) {
      period = e.timerMinPeriod;
    } else if (period > kMmePeriodMax) {
      period = kMmePeriodMax;
    }
    e.mmePlayTimePeriod = period;
  }
  e.mmeTimerInterval = HalfNotBelow(e.mmePlayTimePeriod, e.timerMinPeriod);

  e.smpuParseTimePeriod = kSmpuPeriodDefault;
  if (ReadEngineSetting(kDefaultSection, "SMPUParseTimePeriod", text)) {
    uint16_t period = static_cast<uint16_t>(ParseSettingInt(text));
    if (period < kSmpuPeriodMin) {
      period = kSmpuPeriodMin;
    }
    if (period < e.timerMinPeriod) {
      period = e.timerMinPeriod;
    } else if (period > kSmpuPeriodMax) {
      period = kSmpuPeriodMax;
    }
    e.smpuParseTimePeriod = period;
  }
  e.smpuTimerInterval = HalfNotBelow(e.smpuParseTimePeriod, e.timerMinPeriod);

  e.useNoteOffMsg8nxx40 = ReadFlag("UseNoteOffMsg8nxx40");
  e.sendAllNoteOff = ReadFlag("SendAllNoteOff");
  e.sendActiveSensing = ReadFlag("SendActiveSensing");
  e.retriggerMode = ReadFlag("RetriggerMode");

  uint32_t mask = 0;
  if (e.useNoteOffMsg8nxx40 != 0) {
    mask |= OPT_NOTE_OFF_8N;
  }
  if (e.sendAllNoteOff != 0) {
    mask |= OPT_ALL_NOTES_OFF;
  }
  if (e.sendActiveSensing != 0) {
    mask |= OPT_ACTIVE_SENSING;
  }
  if (e.retriggerMode != 0) {
    mask |= OPT_RETRIGGER;
  }
  e.optionMask = mask;

  // The endless-loop limit (beyond the original keys): off unless the file asks for it.
  e.loopLimit.passes = ReadBounded("EndlessLoopPasses", kMaxLoopPasses);
  e.loopLimit.fadeSeconds = ReadBounded("LoopFadeSeconds", kMaxLoopFadeSeconds);
}

}  // namespace taktor::engine
