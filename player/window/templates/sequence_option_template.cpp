// The "Sequence Option" dialog's template: the engine's two timer periods with their spins and
// its four option switches (the S-MPU group holds the three the S-MPU path sends), and below
// them the endless-loop limit: passes and fade-out seconds.
#include <array>

#include "player/window/templates/dialog_templates.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPush = kChild | WS_TABSTOP;
constexpr uint32_t kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
// Number fields are tab stops while their spins are plain kChild, so the keyboard goes from field
// to field and passes the spins by.
constexpr uint32_t kNumber = kChild | WS_TABSTOP;
constexpr uint32_t kText = kChild | SS_LEFT;
constexpr uint32_t kGroup = kChild | BS_GROUPBOX;

// Each spin touches the right edge of its field (124 + 12 and 120 + 16 both give 136), so a field
// cannot be widened without moving its spin. The two period labels are printf formats with two
// %2d, to be filled with two ints before they are shown. In MIDI terms "8n xx 40" is a note-off on
// channel n for key xx with release velocity 40 hex, that is 64. The groups are no tab stops, so
// their place in the list does not affect tabbing, though the S-MPU group comes after its controls
// and the others before theirs.
constexpr std::array<TemplateItem, 21> kItems = {{
    {164, 12, 40, 14, ID_DIALOG_OK, kPush | BS_DEFPUSHBUTTON, kClassButton, nullptr, "OK"},
    {164, 36, 40, 14, ID_DIALOG_CANCEL, kPush, kClassButton, nullptr, "Cancel"},
    {8, 8, 144, 48, ID_OPTION_MME_GROUP, kGroup, kClassButton, nullptr, " MME "},
    {20, 18, 96, 8, ID_OPTION_MME_TEXT, kText, kClassStatic, nullptr,
     "Play Time Period (%2d-%2d) :"},
    {124, 16, 12, 12, ID_OPTION_MME_PERIOD, kNumber, 0, "DegEdit", ""},
    {136, 16, 8, 12, ID_OPTION_MME_SPIN, kChild, 0, "3DSPIN", "(MME SPIN)"},
    {20, 40, 132, 10, ID_OPTION_NOTE_OFF, kCheck, kClassButton, nullptr,
     "Use NOTE OFF (8n xx 40) Message"},
    {20, 62, 100, 8, ID_OPTION_SMPU_TEXT, kText, kClassStatic, nullptr,
     "Parse Time Period (%2d-%2d) :"},
    {124, 60, 12, 12, ID_OPTION_SMPU_PERIOD, kNumber, 0, "DegEdit", ""},
    {136, 60, 8, 12, ID_OPTION_SMPU_SPIN, kChild, 0, "3DSPIN", "(SMPU SPIN)"},
    {20, 76, 132, 10, ID_OPTION_ALL_NOTES_OFF, kCheck, kClassButton, nullptr, "Send ALL NOTES OFF"},
    {20, 88, 132, 10, ID_OPTION_ACTIVE_SENSING, kCheck, kClassButton, nullptr,
     "Send ACTIVE SENSING"},
    {20, 100, 132, 10, ID_OPTION_RETRIGGER, kCheck, kClassButton, nullptr, "Retrigger Mode"},
    {8, 52, 144, 64, ID_OPTION_SMPU_GROUP, kGroup, kClassButton, nullptr, " S-MPU "},
    {8, 118, 144, 38, ID_OPTION_LOOP_GROUP, kGroup, kClassButton, nullptr, " Endless Loop "},
    {20, 130, 100, 8, ID_OPTION_LOOP_TEXT, kText, kClassStatic, nullptr, "Passes (0 = for ever) :"},
    {120, 128, 16, 12, ID_OPTION_LOOP_PASSES, kNumber, 0, "DegEdit", ""},
    {136, 128, 8, 12, ID_OPTION_LOOP_SPIN, kChild, 0, "3DSPIN", "(LOOP SPIN)"},
    {20, 144, 100, 8, ID_OPTION_FADE_TEXT, kText, kClassStatic, nullptr, "Fade Out Seconds :"},
    {120, 142, 16, 12, ID_OPTION_FADE_SECONDS, kNumber, 0, "DegEdit", ""},
    {136, 142, 8, 12, ID_OPTION_FADE_SPIN, kChild, 0, "3DSPIN", "(FADE SPIN)"},
}};

// The lowest group ends at 118 + 38 = 156 and the buttons at 164 + 40 = 204, so 212 by 162 leaves
// a small margin; a further row needs a greater height here as well.
constexpr PanelTemplate kSequenceOption = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0,
    212,
    162,
    "Sequence Option",
    8,
    "Helv",
    kItems};

}  // namespace

const PanelTemplate& SequenceOptionTemplate() {
  return kSequenceOption;
}

}  // namespace taktor::window
