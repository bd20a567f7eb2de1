/*
 * Fills two dialogs once, in their constructors: one with the product names and versions, the
 * other with a snapshot of the lines DeviceLog keeps. The engine's rows are read through the
 * function table in WindowState, and they stay blank when that table has no version function. The
 * log button opens the second dialog on top of the first. The Text methods read back what the
 * labels and the log view hold.
 */
#include "player/window/shell/about_box.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cstdio>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/window/controls/window_look.h"
#include "player/window/shell/app_icon.h"
#include "player/window/shell/device_log.h"

namespace taktor::window {

const char* ProductVersion() {
  return TAKTOR_VERSION_STRING;
}

// The loaded engine's own version ("Version 0.50 (API 0.50)"); an engine that does not tell its
// version is named by its interface version alone.
QString EngineVersionText(const WindowState& state) {
  // Called through the pointer without a test, so the caller has to check TaktorGetAPIVersion
  // first, as the AboutDialog constructor does.
  const unsigned api = state.engine.TaktorGetAPIVersion();
  char text[64];
  // The high byte is the major number and the low byte the minor, padded to two digits: 0x0105
  // becomes "API 1.05" and 0x0032 "API 0.50".
  std::snprintf(text, sizeof text, "API %u.%02u", api >> 8, api & 0xFFu);
  const char* version = nullptr;
  // The pointer, the result code, the string and its first character are tested in this order, and
  // the first that fails leads to the interface version below.
  if (state.engine.TaktorGetLong != nullptr &&
      state.engine.TaktorGetLong(state.player.instance, PROP_ENGINE_VERSION, &version) == 0 &&
      version != nullptr && version[0] != '\0') {
    return QStringLiteral("Version %1 (%2)").arg(QString::fromLatin1(version), text);
  }
  return QString::fromLatin1(text);
}

AboutDialog::AboutDialog(QWidget* owner, const WindowState& state) : QDialog(owner) {
  setWindowTitle(QStringLiteral("About Taktor"));
  DressInButtonFace(*this);
  const QString version = QStringLiteral("Version %1").arg(QString::fromLatin1(ProductVersion()));
  const bool engine = state.engine.TaktorGetAPIVersion != nullptr;
  const QString values[5] = {QString::fromLatin1(kPlayerProductName), version,
                             engine ? QString::fromLatin1(kEngineProductName) : QString(),
                             engine ? EngineVersionText(state) : QString(),
                             engine ? QString::fromLatin1(kEngineCopyright) : QString()};
  auto* icon = new QLabel(this);
  icon->setPixmap(AppIconPixmap(32));
  auto* layout = new QGridLayout(this);
  // The icon spans rows 0 and 1, so the first two texts stand beside it and the other three take
  // both columns below.
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignLeft);
  for (int i = 0; i < 5; ++i) {
    texts_[i] = new QLabel(values[i], this);
    // The names run from "9001" to "9005", the same ids that Text takes.
    texts_[i]->setObjectName(QString::number(9001 + i));
    texts_[i]->setAlignment((i == 4 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
    if (i < 2) {
      layout->addWidget(texts_[i], i, 1);
    } else {
      layout->addWidget(texts_[i], i, 0, 1, 2);
    }
  }
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  logButton_ = new QPushButton(QStringLiteral("&Log..."), this);
  // A new LogDialog is built at each click, so it shows the lines kept at that moment.
  connect(logButton_, &QPushButton::clicked, this, [this] {
    LogDialog log(this);
    log.exec();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(logButton_);
  buttons->addStretch();
  layout->addLayout(buttons, 5, 0, 1, 2);
}

QString AboutDialog::Text(int id) const {
  // Id 9003 gives index 2; an id outside the five gives an empty string instead of reading past
  // the array.
  const int i = id - 9001;
  return i >= 0 && i < 5 ? texts_[i]->text() : QString();
}

LogDialog::LogDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Taktor - Log"));
  DressInButtonFace(*this);
  view_ = new QPlainTextEdit(this);
  view_->setReadOnly(true);
  // Read-only lines on the dialogs' grey, as a static text stands on it.
  QPalette grey = view_->palette();
  grey.setColor(QPalette::Base, palette().color(QPalette::Window));
  view_->setPalette(grey);
  QStringList lines;
  for (const std::string& line : DeviceLog::Instance().Lines()) {
    lines << QString::fromStdString(line);
  }
  view_->setPlainText(lines.isEmpty() ? QStringLiteral("(nothing was reported)")
                                      : lines.join(QLatin1Char('\n')));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(520, 300);
}

QString LogDialog::Text() const {
  return view_->toPlainText();
}

}  // namespace taktor::window
