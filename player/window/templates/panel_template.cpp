/*
 * Holds the templates of the toolbar, title strip, status strip and memo window, and looks up
 * templates and their items. A caller first gets a template by id, with the dialogs asked before
 * the tables here, and then walks its items by class, handing back the last item found to get the
 * next. Everything is constant data with static storage, so the pointers returned stay valid for
 * the whole run and are never freed. The walk knows an item by its address, so a copy of an item
 * cannot be used to continue it.
 */
#include "player/window/templates/panel_template.h"

#include <array>
#include <cstring>

#include "player/window/templates/dialog_templates.h"

namespace taktor::window {
namespace {

constexpr uint32_t kButton = WS_CHILD | WS_VISIBLE;

// The last five buttons lack WS_VISIBLE and start hidden. They have places of their own from x 212
// to 300, clear of the visible items, which end at 204.
constexpr std::array<TemplateItem, 15> kToolbarItems = {{
    {4, 2, 16, 9, 1102, kButton | 0x0000, 0, "3DBTN", "1024:0:(MULTISONG)"},
    {24, 2, 16, 9, 1201, kButton | 0x0003, 0, "3DBTN", "1024:3:(STOP)"},
    {40, 2, 16, 9, 1202, kButton | 0x0001, 0, "3DBTN", "1024:2:(PLAY)"},
    {56, 2, 16, 9, 1203, kButton | 0x0005, 0, "3DBTN", "1024:1:(PAUSE)"},
    {75, 2, 16, 9, 1204, kButton | 0x0000, 0, "3DBTN", "1024:6:(INDEXREV)"},
    {91, 2, 16, 9, 1205, kButton | 0x0000, 0, "3DBTN", "1024:7:(INDEXNEXT)"},
    {111, 2, 16, 9, 1206, kButton | 0x0008, 0, "3DBTN", "1024:12:(AUTOREPEAT)"},
    {132, 3, 28, 8, 1074, WS_CHILD | WS_VISIBLE | SS_LEFT, kClassStatic, nullptr, "TEMPO"},
    {164, 2, 31, 10, 1001, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL,
     kClassEdit, nullptr, ""},
    {196, 2, 8, 10, 1004, WS_CHILD | WS_VISIBLE, 0, "3DSPIN", "(TEMPO SPIN)"},
    {212, 2, 16, 9, 1301, WS_CHILD, 0, "3DBTN", "1024:10:(SONGINFO)"},
    {228, 2, 16, 9, 1302, WS_CHILD, 0, "3DBTN", "1024:10:(TRACKINFO)"},
    {244, 2, 16, 9, 1303, WS_CHILD, 0, "3DBTN", "1024:10:(TRACK)"},
    {268, 2, 16, 9, 1401, WS_CHILD, 0, "3DBTN", "1024:10:(CASCADEWINDOW)"},
    {284, 2, 16, 9, 1402, WS_CHILD, 0, "3DBTN", "1024:10:(TILEWINDOW)"},
}};

constexpr std::array<TemplateItem, 1> kTitleItems = {{
    {4, 2, 260, 10, 1009, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL,
     kClassEdit, nullptr, ""},
}};

// Field widths in cells are the items' texts (0 = the rest of the strip); their positions in the
// template are not used. The disabled field gets the time painting.
constexpr std::array<TemplateItem, 4> kStatusItems = {{
    {130, 1, 56, 8, 1100, WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_LEFT, kClassStatic, nullptr,
     "11"},
    {100, 1, 26, 8, 1099, WS_CHILD | WS_VISIBLE | SS_RIGHT, kClassStatic, nullptr, "5"},
    {76, 1, 20, 8, 1098, WS_CHILD | WS_VISIBLE | SS_LEFT, kClassStatic, nullptr, "4"},
    {2, 1, 70, 8, 1097, WS_CHILD | WS_VISIBLE | SS_LEFT, kClassStatic, nullptr, "0"},
}};

// Entry i belongs to id i of kTemplateIds, so both lists must grow together and in the same order;
// an id without an entry would index past the end. None of these sets DS_SETFONT, hence the size 0
// and the null face name, which must not be read as a string. The memo window has an empty span,
// so item searches on it give nullptr.
constexpr PanelTemplate kTemplates[] = {
    {WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 324, 14, "", 0, nullptr, kToolbarItems},
    {WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 274, 14, "", 0, nullptr, kTitleItems},
    {WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 189, 10, "", 0, nullptr, kStatusItems},
    {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     0,
     0,
     128,
     111,
     "Taktor - Memo",
     0,
     nullptr,
     {}},
};
constexpr uint16_t kTemplateIds[] = {kToolbarTemplate, kTitleTemplate, kStatusTemplate,
                                     kSongMemoTemplate};

// Continues just behind `after`. In the toolbar, a search for "3DBTN" after item 6 (id 1206) skips
// the static, the edit and the spin and returns item 10 (id 1301).
template <typename Match>
const TemplateItem* FindItem(const PanelTemplate& tmpl, const TemplateItem* after, Match match) {
  size_t start = 0;
  if (after != nullptr) {
    while (start < tmpl.items.size() && &tmpl.items[start] != after) {
      ++start;
    }
    // Reached when `after` belongs to another template; going on would step past the end of the
    // items.
    if (start == tmpl.items.size()) {
      return nullptr;
    }
    ++start;
  }
  for (size_t i = start; i < tmpl.items.size(); ++i) {
    if (match(tmpl.items[i])) {
      return &tmpl.items[i];
    }
  }
  return nullptr;
}

}  // namespace

const PanelTemplate* LoadTemplate(uint16_t id) {
  // Dialogs are asked first, so a dialog's id would hide an equal one in kTemplateIds; ids must be
  // unique across both.
  if (const PanelTemplate* dialog = LoadDialogTemplate(id)) {
    return dialog;
  }
  for (size_t i = 0; i < std::size(kTemplateIds); ++i) {
    if (kTemplateIds[i] == id) {
      return &kTemplates[i];
    }
  }
  return nullptr;
}

const TemplateItem* FindItemByClass(const PanelTemplate& tmpl, const TemplateItem* after,
                                    uint8_t classCode) {
  return FindItem(tmpl, after, [classCode](const TemplateItem& item) {
    // Named items carry code 0, so the null check keeps a search for code 0 from matching them.
    return item.className == nullptr && item.classCode == classCode;
  });
}

const TemplateItem* FindItemByClass(const PanelTemplate& tmpl, const TemplateItem* after,
                                    const char* className) {
  return FindItem(tmpl, after, [className](const TemplateItem& item) {
    // Compares the text, as equal literals may have different addresses. The null check must come
    // first because strcmp cannot take a null, and for the same reason the name searched for must
    // not be null.
    return item.className != nullptr && std::strcmp(item.className, className) == 0;
  });
}

}  // namespace taktor::window
