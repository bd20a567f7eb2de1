// Control ids of the "MIDI Outport Setup" dialog and of the "Sequence Option" dialog it opens.
#pragma once

#include <cstdint>

namespace taktor::window {

constexpr uint16_t kPortSetupTemplate = 3200;
constexpr uint16_t kSequenceOptionTemplate = 3300;

// Buttons every dialog shares.
constexpr uint16_t ID_DIALOG_OK = 1;
constexpr uint16_t ID_DIALOG_CANCEL = 2;
constexpr uint16_t ID_DIALOG_NONE = 0xFFFF;

// Port setup.
constexpr uint16_t ID_PORT_MORE = 3204;
constexpr uint16_t ID_PORT_A_TEXT = 3220;
constexpr uint16_t ID_PORT_A_DEVICE = 3221;
constexpr uint16_t ID_PORT_A_GS = 3231;
constexpr uint16_t ID_PORT_A_GM = 3232;
constexpr uint16_t ID_PORT_A_ALL = 3233;
constexpr uint16_t ID_PORT_B_TEXT = 3240;
constexpr uint16_t ID_PORT_B_DEVICE = 3241;
constexpr uint16_t ID_PORT_B_GS = 3251;
constexpr uint16_t ID_PORT_B_GM = 3252;
constexpr uint16_t ID_PORT_B_ALL = 3253;

// Sequence options.
constexpr uint16_t ID_OPTION_MME_TEXT = 3301;
constexpr uint16_t ID_OPTION_MME_PERIOD = 3302;
constexpr uint16_t ID_OPTION_MME_SPIN = 3303;
constexpr uint16_t ID_OPTION_NOTE_OFF = 3304;
constexpr uint16_t ID_OPTION_SMPU_TEXT = 3305;
constexpr uint16_t ID_OPTION_SMPU_PERIOD = 3306;
constexpr uint16_t ID_OPTION_SMPU_SPIN = 3307;
constexpr uint16_t ID_OPTION_ALL_NOTES_OFF = 3308;
constexpr uint16_t ID_OPTION_ACTIVE_SENSING = 3309;
constexpr uint16_t ID_OPTION_RETRIGGER = 3310;
constexpr uint16_t ID_OPTION_MME_GROUP = 3311;
constexpr uint16_t ID_OPTION_SMPU_GROUP = 3312;
// The endless-loop limit, beyond the engine's original options.
constexpr uint16_t ID_OPTION_LOOP_GROUP = 3320;
constexpr uint16_t ID_OPTION_LOOP_TEXT = 3321;
constexpr uint16_t ID_OPTION_LOOP_PASSES = 3322;
constexpr uint16_t ID_OPTION_LOOP_SPIN = 3323;
constexpr uint16_t ID_OPTION_FADE_TEXT = 3324;
constexpr uint16_t ID_OPTION_FADE_SECONDS = 3325;
constexpr uint16_t ID_OPTION_FADE_SPIN = 3326;

// Notifications a control sends with its id (the high word of lParam).
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t BN_DOUBLECLICKED = 5;
constexpr uint16_t CBN_SELCHANGE = 1;

}  // namespace taktor::window
