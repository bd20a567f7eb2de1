// Makes a dialog's controls from its template: each item becomes a Qt widget of its class at its
// place in dialog units of the dialog's font (a quarter of the font's average character width
// across, an eighth of its height down), shown, hidden or greyed as its style says, in the
// template's tab order.
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>

#include "player/window/templates/panel_template.h"

namespace taktor::window {

// The font of a template with a font record: its face (a sans serif one where the system has no
// face of that name) at its point size as pixels of a 96 dpi screen.
QFont DialogFont(const PanelTemplate& tmpl);

// Dialog units to pixels for `font`.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  QRect ToPixels(int x, int y, int cx, int cy) const;
  int BaseX() const { return baseX_; }
  int BaseY() const { return baseY_; }

 private:
  int baseX_;
  int baseY_;
};

// Makes a widget for an item the builder does not make itself (nullptr: the builder's own).
using CustomControl = std::function<QWidget*(const TemplateItem& item, QWidget* parent)>;

// Sizes `dialog` to the template, sets its caption and font, and makes its controls; the map
// holds them by id (labels without an id are made but not kept). Labels with a mnemonic focus
// the control that follows them.
std::map<uint16_t, QWidget*> BuildDialog(QDialog& dialog, const PanelTemplate& tmpl,
                                         const CustomControl& custom = {});

// Shows and enables, hides (and disables), or shows greyed: the three states a dialog gives its
// controls.
enum class ControlState { kEnabled, kHidden, kGreyed };
void SetControlState(QWidget* control, ControlState state);

}  // namespace taktor::window
