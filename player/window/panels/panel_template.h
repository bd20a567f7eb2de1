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
