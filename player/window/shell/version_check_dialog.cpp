/*
 * Builds and runs the modal warning about an engine library that is too old. The constructor
 * formats both versions into labels and lays them out above the check box and OK button. The
 * button folds the box's state into the dialog's result code, which RunVersionCheckDialog turns
 * into a bool.
 */
#include "player/window/shell/version_check_dialog.h"

#include <QGridLayout>
#include <QPushButton>
#include <cstdio>

#include "player/window/controls/window_look.h"
#include "player/window/shell/app_icon.h"

namespace taktor::window {

namespace {
QString VersionText(const char* format, uint16_t version) {
  char text[80];
  // The format must take two unsigned values, major then minor, each padded to two places: 0x020A
  // gives " 2.10" and 0x0105 gives " 1. 5".
  std::snprintf(text, sizeof text, format, unsigned{version} >> 8, version & 0xFFu);
  return QString::fromLatin1(text);
}
}  // namespace

VersionCheckDialog::VersionCheckDialog(uint16_t engineVersion, uint16_t requiredVersion,
                                       QWidget* owner)
    : QDialog(owner) {
  setWindowTitle(QStringLiteral("Taktor - DLL Version Check"));
  DressInButtonFace(*this);
  auto* icon = new QLabel(this);
  icon->setPixmap(AppIconPixmap(32));
  engineText_ = new QLabel(VersionText("DLL API Version %2u.%2u", engineVersion), this);
  requiredText_ =
      new QLabel(VersionText("Less Than Require API Version %2u.%2u", requiredVersion), this);
  auto* advice = new QLabel(QStringLiteral("Please Install Later Version of TaktorEx.DLL"), this);
  for (QLabel* label : {engineText_, requiredText_, advice}) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  noMoreWarning_ =
      new QCheckBox(QStringLiteral("No More Warning for This Version Combination"), this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  // OK without the tick gives 0, the same as closing the dialog, so 1 always means the user asked
  // for no more warnings.
  connect(ok, &QPushButton::clicked, this, [this] { done(noMoreWarning_->isChecked() ? 1 : 0); });

  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(engineText_, 0, 1);
  layout->addWidget(requiredText_, 1, 1);
  layout->addWidget(advice, 2, 0, 1, 2);
  layout->addWidget(noMoreWarning_, 3, 0, 1, 2);
  layout->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);
}

bool RunVersionCheckDialog(uint16_t engineVersion, uint16_t requiredVersion) {
  VersionCheckDialog dialog(engineVersion, requiredVersion);
  // Escape and the close box end the dialog with 0 (reject), as Cancel does.
  return dialog.exec() == 1;
}

}  // namespace taktor::window
