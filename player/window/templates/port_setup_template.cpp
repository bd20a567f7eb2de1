// The "MIDI Outport Setup" dialog's template: 208 x 120 dialog units, its controls in tab order.
// Each logical port has a device list and its three reset boxes under a group.
#include <array>

#include "player/window/templates/dialog_templates.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPush = kChild | WS_TABSTOP;
constexpr uint32_t kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
// CBS_DROPDOWNLIST lets the user pick a device but not type one; WS_VSCROLL serves lists longer
// than the dropped part.
constexpr uint32_t kDeviceList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// BS_GROUPBOX (7) contains the bits of BS_AUTOCHECKBOX (3), so a button's kind has to be compared
// under BS_TYPE_MASK, not tested bit by bit. A group is no tab stop.
constexpr uint32_t kGroup = kChild | BS_GROUPBOX;

// Port B's device list, group and boxes repeat port A's 60 units lower (16 becomes 76, 40 becomes
// 100), with control ids 20 higher (3221 becomes 3241); keep both distances when a row changes.
// The two groups share ID_DIALOG_NONE, so they cannot be told apart by id. The device lists'
// height of 48 includes the dropped part, which is why it reaches over the group below.
constexpr std::array<TemplateItem, 15> kItems = {{
    {160, 12, 42, 16, ID_DIALOG_OK, kPush | BS_DEFPUSHBUTTON, kClassButton, nullptr, "&OK"},
    {160, 40, 42, 16, ID_DIALOG_CANCEL, kPush, kClassButton, nullptr, "&Cancel"},
    {160, 96, 42, 16, ID_PORT_MORE, kPush, kClassButton, nullptr, "&More"},
    {8, 4, 140, 8, ID_PORT_A_TEXT, kChild | SS_LEFT, kClassStatic, nullptr,
     " Logical Port A Mapping to ..."},
    {8, 16, 144, 48, ID_PORT_A_DEVICE, kDeviceList, kClassComboBox, nullptr, ""},
    {8, 28, 144, 24, ID_DIALOG_NONE, kGroup, kClassButton, nullptr, " Send Reset "},
    {12, 40, 32, 8, ID_PORT_A_GS, kCheck, kClassButton, nullptr, "GS"},
    {48, 40, 32, 8, ID_PORT_A_GM, kCheck, kClassButton, nullptr, "GM"},
    {84, 40, 60, 8, ID_PORT_A_ALL, kCheck, kClassButton, nullptr, "All Controllers"},
    {12, 64, 140, 8, ID_PORT_B_TEXT, kChild | SS_LEFT, kClassStatic, nullptr,
     " Logical Port B Mapping to ..."},
    {8, 76, 144, 48, ID_PORT_B_DEVICE, kDeviceList, kClassComboBox, nullptr, ""},
    {8, 88, 144, 24, ID_DIALOG_NONE, kGroup, kClassButton, nullptr, " Send Reset "},
    {12, 100, 32, 8, ID_PORT_B_GS, kCheck, kClassButton, nullptr, "GS"},
    {48, 100, 32, 8, ID_PORT_B_GM, kCheck, kClassButton, nullptr, "GM"},
    {84, 100, 60, 8, ID_PORT_B_ALL, kCheck, kClassButton, nullptr, "All Controllers"},
}};

constexpr PanelTemplate kPortSetup = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0,
    208,
    120,
    "MIDI Outport Setup",
    8,
    "Helv",
    kItems};

}  // namespace

const PanelTemplate& PortSetupTemplate() {
  return kPortSetup;
}

}  // namespace taktor::window
