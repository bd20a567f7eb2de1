// The "Open - Sequence Play" dialog's template: 276 x 157 dialog units, its controls in tab
// order. The file name field keeps what is typed as typed: names on this system have case.
#include <array>

#include "player/window/templates/dialog_templates.h"
#include "player/window/templates/open_dialog_ids.h"

namespace taktor::window {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// Without WS_VISIBLE the control starts unseen, and WS_DISABLED keeps it from taking the focus, so
// it may share space with visible ones.
constexpr uint32_t kHidden = WS_CHILD | WS_DISABLED;
// LBS_NOTIFY makes a list report selections and double clicks to the dialog; without it the dialog
// would hear nothing from the list.
constexpr uint32_t kList = kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
constexpr uint32_t kPush = kChild | WS_TABSTOP;
constexpr uint32_t kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;

// The letters after & are all different (N, L, A, D, T, O, C, Q, U, S, E, P), so a new control
// needs a free one. A combo box's height counts its dropped list, as in Win32 templates: the
// history box spans 28 to 114 and yet the directory list sits at 42. The memo box covers 100-212
// by 20-116, on top of the directory and type controls, so it cannot be seen together with them.
// The array size must match the rows: with one row too few, the last item would be all zeros with
// a null text.
constexpr std::array<TemplateItem, 25> kItems = {{
    {4, 4, 268, 12, ID_OPEN_TITLE_LINE, kChild | WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL,
     kClassEdit, nullptr, ""},
    {4, 18, 76, 9, ID_OPEN_NO_ID, kChild | SS_LEFT, kClassStatic, nullptr, "File &Name:"},
    {4, 28, 92, 12, ID_OPEN_FILE_NAME, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kClassEdit,
     nullptr, ""},
    {4, 42, 92, 68, ID_OPEN_FILE_LIST, kList | LBS_SORT | LBS_DISABLENOSCROLL, kClassListBox,
     nullptr, ""},
    {4, 110, 54, 8, ID_OPEN_NO_ID, kChild | SS_LEFT, kClassStatic, nullptr, "P&lay Queue:"},
    {61, 109, 44, 10, ID_OPEN_APPEND, kCheck, kClassButton, nullptr, "&Append"},
    {4, 121, 208, 33, ID_OPEN_QUEUE_LIST, kList | LBS_NOINTEGRALHEIGHT, kClassListBox, nullptr, ""},
    {104, 18, 108, 9, ID_OPEN_DIRECTORIES_LABEL, kChild | SS_LEFT, kClassStatic, nullptr,
     "&Directories:"},
    {104, 28, 108, 86, ID_OPEN_HISTORY, kChild | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
     kClassComboBox, nullptr, ""},
    {104, 42, 108, 42, ID_OPEN_DIRECTORY_LIST,
     kList | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_DISABLENOSCROLL, kClassListBox, nullptr, ""},
    {104, 86, 108, 9, ID_OPEN_TYPES_LABEL, kChild | SS_LEFT, kClassStatic, nullptr,
     "List Files of &Type:"},
    {104, 96, 108, 36, ID_OPEN_TYPES, kChild | WS_TABSTOP | CBS_DROPDOWNLIST, kClassComboBox,
     nullptr, ""},
    {147, 112, 43, 30, ID_OPEN_MASKS, kHidden | CBS_DROPDOWNLIST, kClassComboBox, nullptr, ""},
    {51, 112, 48, 40, ID_OPEN_DRIVE_SCRATCH, kHidden | LBS_SORT | LBS_NOINTEGRALHEIGHT,
     kClassListBox, nullptr, ""},
    {102, 112, 42, 39, ID_OPEN_FOLDER_SCRATCH, kHidden | LBS_SORT, kClassListBox, nullptr, ""},
    {100, 20, 112, 96, ID_OPEN_MEMO_BOX, kHidden | ES_MULTILINE, kClassEdit, nullptr, ""},
    {220, 20, 52, 14, ID_OPEN_OK, kPush | BS_DEFPUSHBUTTON, kClassButton, nullptr, "&OK"},
    {220, 36, 52, 14, ID_OPEN_CANCEL, kPush, kClassButton, nullptr, "&Cancel"},
    {220, 63, 36, 14, ID_OPEN_QUEUE, kPush, kClassButton, nullptr, "&Queue"},
    {256, 63, 15, 14, ID_OPEN_QUEUE_ALL, kPush, kClassButton, nullptr, "*"},
    {220, 79, 36, 14, ID_OPEN_DEQUEUE, kPush, kClassButton, nullptr, "Deq&ueue"},
    {256, 79, 15, 14, ID_OPEN_DEQUEUE_ALL, kPush, kClassButton, nullptr, "*"},
    {220, 106, 52, 14, ID_OPEN_SAVE_QUEUE, kPush, kClassButton, nullptr, "&Save Que"},
    {218, 132, 50, 10, ID_OPEN_EXCEPTION, kCheck, kClassButton, nullptr, "&Exception"},
    {218, 144, 50, 10, ID_OPEN_AUTO_PLAY, kCheck, kClassButton, nullptr, "Auto &Play"},
}};

// Positions of the items count from the dialog's own client area, not from its 36, 24 origin.
// DS_SETFONT is what makes the point size and face name below count; dialog units scale with that
// font, so changing it resizes every control.
constexpr PanelTemplate kOpenDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    36,
    24,
    276,
    157,
    "Open - Sequence Play",
    8,
    "Helv",
    kItems};

}  // namespace

const PanelTemplate& OpenDialogTemplate() {
  return kOpenDialog;
}

}  // namespace taktor::window
