// One player per user and settings folder: the first copy listens on a local socket, a second
// start finds it there, asks it to come to the front (restoring it when minimised) and ends.
#pragma once

#include <QLocalServer>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace taktor::window {

// The socket's name: per user and per settings folder, so that separate folders (tests) run
// players side by side.
QString InstanceSocketName();

// A second start: true when a running copy was found and asked to activate itself.
bool ActivateRunningCopy(int timeoutMs = 1000);

class InstanceServer : public QObject {
  Q_OBJECT
 public:
  // Listens for later starts and activates `window` when one calls; false when the name could
  // not be taken (the player then runs without the guard).
  bool Listen(QWidget* window);

 signals:
  void activated();

 private:
  void Accept();
  QLocalServer server_;
  QPointer<QWidget> window_;
};

// Brings `window` to the front, restored to its normal size when it was minimised.
void ActivateWindow(QWidget* window);

}  // namespace taktor::window
