/*
 * Supplies the controls BuildDialog asks for before making its own, and centres a finished dialog.
 * Null from the maker hands the item back to the builder.
 */
#include "player/window/dialogs/dialog_controls.h"

#include <QGroupBox>
#include <cstring>

#include "player/window/controls/deg_edit.h"
#include "player/window/controls/spin.h"

namespace taktor::window {

CustomControl PlayerDialogControls(RepeatClock* clock) {
  return [clock](const TemplateItem& item, QWidget* parent) -> QWidget* {
    if (item.className == nullptr) {
      if (item.classCode == kClassButton && (item.style & BS_TYPE_MASK) == BS_GROUPBOX) {
        auto* group = new QGroupBox(QString::fromLatin1(item.text), parent);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
      }
      return nullptr;
    }
    if (std::strcmp(item.className, "DegEdit") == 0) {
      return new DegEdit(item.id, parent);
    }
    if (std::strcmp(item.className, "3DSPIN") == 0) {
      // Only the low 16 bits, the class's own styles, are passed on; the high ones are general
      // window styles.
      return new Spin(item.id, item.style & 0xFFFF, parent, clock);
    }
    return nullptr;
  };
}

void CentreOver(QWidget& dialog, const QWidget* owner) {
  if (owner == nullptr) {
    return;
  }
  const QRect frame = owner->frameGeometry();
  // For an owner centred at (500, 400), a 300 by 200 dialog goes to (350, 300).
  dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

}  // namespace taktor::window
