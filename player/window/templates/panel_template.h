// The panels' templates: descriptions of each panel and its items (style, id, class, text and
// size in dialog units), compiled into the program, and the reader's lookups over them.
#pragma once

#include <cstdint>
#include <span>

namespace taktor::window {

// Window styles used by the templates.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t DS_MODALFRAME = 0x00000080;
constexpr uint32_t DS_SETFONT = 0x00000040;
constexpr uint32_t ES_AUTOHSCROLL = 0x00000080;
constexpr uint32_t SS_LEFT = 0x00000000;
constexpr uint32_t SS_RIGHT = 0x00000002;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x00000001;
constexpr uint32_t BS_AUTOCHECKBOX = 0x00000003;
constexpr uint32_t BS_GROUPBOX = 0x00000007;
constexpr uint32_t BS_TYPE_MASK = 0x0000000F;
constexpr uint32_t ES_MULTILINE = 0x00000004;
constexpr uint32_t LBS_NOTIFY = 0x00000001;
constexpr uint32_t LBS_SORT = 0x00000002;
constexpr uint32_t LBS_OWNERDRAWFIXED = 0x00000010;
constexpr uint32_t LBS_HASSTRINGS = 0x00000040;
constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x00000100;
constexpr uint32_t LBS_DISABLENOSCROLL = 0x00001000;
constexpr uint32_t CBS_DROPDOWN = 0x00000002;
constexpr uint32_t CBS_DROPDOWNLIST = 0x00000003;
constexpr uint32_t CBS_TYPE_MASK = 0x00000003;
constexpr uint32_t CBS_AUTOHSCROLL = 0x00000040;

// Predefined item classes.
constexpr uint8_t kClassButton = 0x80;
constexpr uint8_t kClassEdit = 0x81;
constexpr uint8_t kClassStatic = 0x82;
constexpr uint8_t kClassListBox = 0x83;
constexpr uint8_t kClassScrollBar = 0x84;
constexpr uint8_t kClassComboBox = 0x85;

struct TemplateItem {
  int16_t x, y, cx, cy;  // dialog units
  uint16_t id;
  uint32_t style;
  uint8_t classCode;      // 0x80-0x85, or 0 for a named class
  const char* className;  // the named class ("3DBTN", "3DSPIN"), nullptr for a predefined one
  const char* text;
};

struct PanelTemplate {
  uint32_t style;
  int16_t x, y, cx, cy;  // dialog units
  const char* caption;
  uint16_t pointSize;  // with style DS_SETFONT
  const char* faceName;
  std::span<const TemplateItem> items;
};

constexpr uint16_t kToolbarTemplate = 2000;
constexpr uint16_t kTitleTemplate = 2100;
constexpr uint16_t kStatusTemplate = 2200;
constexpr uint16_t kSongMemoTemplate = 2300;
constexpr uint16_t kOpenDialogTemplate = 3000;

// The template with this id, or nullptr when the program has none.
const PanelTemplate* LoadTemplate(uint16_t id);

// The next item after `after` (from the first when `after` is nullptr; nullptr when `after` is
// not an item of the template) whose class is the predefined `classCode`, or nullptr.
const TemplateItem* FindItemByClass(const PanelTemplate& tmpl, const TemplateItem* after,
                                    uint8_t classCode);
// The same for a class name, compared case-sensitively; predefined items never match.
const TemplateItem* FindItemByClass(const PanelTemplate& tmpl, const TemplateItem* after,
                                    const char* className);

}  // namespace taktor::window
