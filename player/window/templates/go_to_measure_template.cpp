// The "Go to Measure" dialog's template: one numeric field for the measure, OK and Cancel.
#include <array>

#include "player/window/templates/dialog_templates.h"
#include "player/window/templates/go_to_measure_ids.h"
#include "player/window/templates/port_setup_ids.h"

namespace taktor::window {
namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPush = kChild | WS_TABSTOP;

// The measure field is of a named class, so its class code is 0 and its class is found by the
// string. The range 1-9999 stands only in the label's text; the item itself carries no limit.
constexpr std::array<TemplateItem, 4> kItems = {{
    {8, 10, 64, 8, ID_GOTO_MEASURE_TEXT, kChild | SS_LEFT, kClassStatic, nullptr,
     "Measure (1-9999) :"},
    {74, 8, 24, 12, ID_GOTO_MEASURE_FIELD, kChild | WS_TABSTOP, 0, "DegEdit", ""},
    {108, 6, 40, 14, ID_DIALOG_OK, kPush | BS_DEFPUSHBUTTON, kClassButton, nullptr, "OK"},
    {108, 24, 40, 14, ID_DIALOG_CANCEL, kPush, kClassButton, nullptr, "Cancel"},
}};

// The item span points into kItems rather than copying it, so that array must keep static storage
// as long as the template is in use.
constexpr PanelTemplate kGoToMeasure = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    0,
    156,
    44,
    "Go to Measure",
    8,
    "Helv",
    kItems};

}  // namespace

const PanelTemplate& GoToMeasureTemplate() {
  return kGoToMeasure;
}

}  // namespace taktor::window
