// The player's string table: INI section and key names, engine export names and messages, looked
// up by number like string resources, plus the few texts the player uses as literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace taktor::player {

struct PlayerString {
  uint16_t id;
  const char* text;
};

// String numbers.
enum PlayerStringId : uint16_t {
  STR_ENGINE_LIBRARY = 30000,  // "TaktorEx.DLL"
  STR_EXPORT_FIRST = 30001,    // 30001 .. 30014: the engine's export names
  STR_EXPORT_LAST = 30014,
  STR_SETTINGS_FILE = 40000,
  STR_SECTION_DISPLAY = 40100,
  STR_KEY_SWITCHES = 40101,
  STR_KEY_MAIN_WIN_POS = 40102,
  STR_KEY_TOOLBAR_FONT = 40120,
  STR_SECTION_OUT_PORT = 40200,
  STR_KEY_PORT_A = 40201,
  STR_KEY_PORT_B = 40202,
  STR_SECTION_FILE = 40400,
  STR_KEY_EXCEPTION = 40401,
  STR_KEY_MASK = 40402,
  STR_KEY_DIRECTORY = 40403,
  STR_SECTION_PLAY_MODE = 40500,
  STR_KEY_AUTO_PLAY = 40501,
  STR_KEY_AUTO_REPEAT = 40502,
  STR_SECTION_VERSION_CHECK = 40800,
  STR_SECTION_ENGINE_DEFAULT = 40900,
  STR_KEY_MME_PLAY_PERIOD = 40902,
  STR_KEY_SMPU_PARSE_PERIOD = 40903,
  STR_KEY_NOTE_OFF_8N = 40905,
  STR_KEY_ALL_NOTE_OFF = 40906,
  STR_KEY_ACTIVE_SENSING = 40907,
  STR_KEY_RETRIGGER = 40908,
  STR_KEY_LOOP_PASSES = 40910,  // the endless-loop limit, read by the engine as well
  STR_KEY_LOOP_FADE = 40911,
  STR_ERR_REGISTER_CLASS = 60200,
  STR_ERR_CREATE_WINDOW = 60201,
  STR_ERR_INCOMPATIBLE_ENGINE = 60202,
  STR_ERR_ENGINE_IN_USE = 60204,
  STR_ERR_NO_MIDI_DEVICE = 60205,
};

// Buffer sizes the texts are loaded into.
constexpr size_t kNameBufferSize = 32;
constexpr size_t kMessageBufferSize = 128;
constexpr size_t kSettingsFileBufferSize = 16;
constexpr size_t kExportNameBufferSize = 64;

// Copies string `id` into `buffer` (at most size - 1 bytes and a NUL) and returns the number of
// bytes copied; 0, with an empty buffer, when the table has no such string.
size_t LoadPlayerString(uint16_t id, char* buffer, size_t size);

// The built-in table, and a way to put another in its place until RestorePlayerStrings (the
// table must outlive its use).
std::span<const PlayerString> BuiltInPlayerStrings();
void SetPlayerStrings(std::span<const PlayerString> table);
void RestorePlayerStrings();

// Texts that are literals rather than numbered strings.
inline constexpr char kAppCaption[] = "Taktor";
inline constexpr char kFallbackSection[] = "Taktor";
inline constexpr char kSettingsFileFallback[] = "Taktor.ini";
inline constexpr char kDebugSection[] = "Debug";
inline constexpr char kKeyLowMemDoNotCare[] = "LoMemDoNotCare";
// "Microsoft MIDI" followed by "mapper" in katakana, in Shift-JIS.
inline constexpr char kMapperNameFallback[] =
    "Microsoft MIDI\x83}\x83"
    "b\x83p\x81[";
inline constexpr char kVersionCheckCaption[] = "Taktor - DLL API Version Check";
inline constexpr char kVersionCheckKeyFormat[] = "NoWarn%02u%02u_%02u%02u";
inline constexpr char kMsgAllocating[] = "Error Allocating Memory!";
inline constexpr char kMsgLocking[] = "Error Locking Memory!";
// The section and keys of the ports' choices that the player writes and never reads.
inline constexpr char kPortEchoSection[] = "Taktor";
inline constexpr char kPortEchoKeys[2][2][24] = {{"Out-Port MPU", "Send Reset MPU"},
                                                 {"Out-Port RS-MIDI", "Send Reset RS-MIDI"}};
inline constexpr char kMsgInsufficientMemory[] = "Insufficient memory.";
inline constexpr char kMsgPortOpenError[] = "MIDI Out-Port Open Error.\n       Can't Play";
inline constexpr char kMsgQueueOverwrite[] = "'%s'\nAlready Exist. Over Write OK ?";
inline constexpr char kMsgQueueCantCreate[] = "Can't Create '%s'. Cancel It.";
// Shown when the engine library loaded but its functions could not be bound.
inline constexpr char kMsgEngineNotBound[] = "Can't Bind the Functions of 'TaktorEx.dll'.";

}  // namespace taktor::player
