/*
 * Builds a dialog in one pass over its template's items. BuildDialog sets the font first, since
 * DialogUnits measures that font and each size and place is scaled by it. Each item is offered to
 * the caller's custom maker and, if that declines with null, goes to MakeControl. The pass also
 * carries the last focusable control and the last mnemonic label along, to link the tab order and
 * the buddies.
 */
#include "player/window/dialogs/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace taktor::window {
namespace {

QWidget* MakeControl(const TemplateItem& item, QWidget* parent) {
  const uint32_t style = item.style;
  const QString text = QString::fromLatin1(item.text != nullptr ? item.text : "");
  switch (item.classCode) {
    case kClassButton: {
      // The button type is a number held in the masked bits, not a set of flags, so it is compared
      // whole.
      if ((style & BS_TYPE_MASK) == BS_AUTOCHECKBOX) {
        return new QCheckBox(text, parent);
      }
      auto* button = new QPushButton(text, parent);
      // Qt makes push buttons in a dialog auto-default, so the focused one would take Enter; with
      // that off, Enter stays with the BS_DEFPUSHBUTTON item.
      button->setAutoDefault(false);
      button->setDefault((style & BS_TYPE_MASK) == BS_DEFPUSHBUTTON);
      return button;
    }
    case kClassEdit: {
      auto* edit = new QLineEdit(text, parent);
      return edit;
    }
    case kClassStatic: {
      auto* label = new QLabel(text, parent);
      label->setAlignment((style & SS_RIGHT) != 0 ? Qt::AlignRight : Qt::AlignLeft);
      return label;
    }
    case kClassListBox: {
      auto* list = new QListWidget(parent);
      list->setSortingEnabled((style & LBS_SORT) != 0);
      list->setVerticalScrollBarPolicy((style & LBS_DISABLENOSCROLL) != 0 ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAsNeeded);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return list;
    }
    case kClassComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setEditable((style & CBS_TYPE_MASK) == CBS_DROPDOWN);
      return combo;
    }
    default:
      return new QWidget(parent);
  }
}

bool TakesFocus(const QWidget* control) {
  return qobject_cast<const QLabel*>(control) == nullptr;
}

}  // namespace

QFont DialogFont(const PanelTemplate& tmpl) {
  QFont font(QString::fromLatin1(tmpl.faceName != nullptr ? tmpl.faceName : ""));
  font.setStyleHint(QFont::SansSerif);
  // The +36 rounds to the nearest pixel before one more is added: 9 points give (864 + 36) / 72 =
  // 12, then 13. A size of 0 or less gives 12.
  font.setPixelSize(tmpl.pointSize > 0 ? (tmpl.pointSize * 96 + 36) / 72 + 1 : 12);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The 52 letters divided by 26 give twice the average width, which is then halved with rounding:
  // an advance of 390 gives 15, then (15 + 1) / 2 = 8.
  baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseY_ = metrics.height();
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
  // Multiplying before dividing keeps the fraction until the end: 50 units at a base of 7 give 350
  // / 4 = 87.
  return QRect(x * baseX_ / 4, y * baseY_ / 8, cx * baseX_ / 4, cy * baseY_ / 8);
}

std::map<uint16_t, QWidget*> BuildDialog(QDialog& dialog, const PanelTemplate& tmpl,
                                         const CustomControl& custom) {
  const QFont font = DialogFont(tmpl);
  dialog.setFont(font);
  dialog.setWindowTitle(QString::fromLatin1(tmpl.caption));
  const DialogUnits units(font);
  const QRect size = units.ToPixels(0, 0, tmpl.cx, tmpl.cy);
  dialog.setFixedSize(size.width(), size.height());
  std::map<uint16_t, QWidget*> controls;
  QLabel* pendingBuddy = nullptr;
  QWidget* previous = nullptr;
  for (const TemplateItem& item : tmpl.items) {
    QWidget* control = custom ? custom(item, &dialog) : nullptr;
    if (control == nullptr) {
      control = MakeControl(item, &dialog);
    }
    QRect place = units.ToPixels(item.x, item.y, item.cx, item.cy);
    // A combo box's height in the template includes its drop-down list; the box itself is as
    // high as its edit part.
    if (qobject_cast<QComboBox*>(control) != nullptr) {
      place.setHeight(control->sizeHint().height());
    }
    control->setGeometry(place);
    control->setVisible((item.style & WS_VISIBLE) != 0);
    control->setEnabled((item.style & WS_DISABLED) == 0);
    // An id of 0xFFFF means none: the dialog owns such a control, but the map has no entry for it.
    // Should an id occur twice, the later control takes the entry.
    if (item.id != 0xFFFF) {
      controls[item.id] = control;
    }
    // Everything but a label counts as taking focus, so a group box also uses up the pending label
    // and joins the tab chain.
    if (TakesFocus(control)) {
      if (pendingBuddy != nullptr) {
        pendingBuddy->setBuddy(control);
      }
      pendingBuddy = nullptr;
      if (previous != nullptr) {
        QWidget::setTabOrder(previous, control);
      }
      previous = control;
    } else if (auto* label = qobject_cast<QLabel*>(control);
               label != nullptr && label->text().contains(QLatin1Char('&'))) {
      pendingBuddy = label;
    }
  }
  return controls;
}

void SetControlState(QWidget* control, ControlState state) {
  // Null is accepted and does nothing.
  if (control == nullptr) {
    return;
  }
  control->setVisible(state != ControlState::kHidden);
  control->setEnabled(state == ControlState::kEnabled);
  control->update();
}

}  // namespace taktor::window
