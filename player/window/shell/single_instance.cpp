/*
 * Lets a later start find the running player through a local socket and bring its window forward.
 * ActivateRunningCopy is the client and runs first; only when nobody answers does the program go
 * on to InstanceServer::Listen. Both sides take the name from InstanceSocketName, so they meet
 * only with the same user and settings folder.
 */
#include "player/window/shell/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>

#include "platform/profile.h"

namespace taktor::window {

namespace {
constexpr char kActivate[] = "activate\n";
}

QString InstanceSocketName() {
  const QByteArray folder = QByteArray::fromStdString(platform::ConfigDirectory());
  // Sixteen hex digits stand for a path of any length, keeping slashes out of the name.
  const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex();
  return QStringLiteral("taktor-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash.left(16)));
}

// The timeout applies to each wait in turn, so the default can add up to about three seconds.
bool ActivateRunningCopy(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(InstanceSocketName());
  if (!socket.waitForConnected(timeoutMs)) {
    return false;
  }
  socket.write(kActivate);
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) {
    socket.waitForDisconnected(timeoutMs);
  }
  return true;
}

bool InstanceServer::Listen(QWidget* window) {
  window_ = window;
  connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::Accept);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (server_.listen(InstanceSocketName())) {
    return true;
  }
  // A socket left behind by a copy that crashed: nobody answers on it, so it can go.
  QLocalServer::removeServer(InstanceSocketName());
  return server_.listen(InstanceSocketName());
}

void InstanceServer::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    auto read = [this, socket] {
      if (socket->readAll().contains("activate")) {
        ActivateWindow(window_);
        emit activated();
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that arrived before readyRead was connected raise no new signal, so they are read
    // here.
    if (socket->bytesAvailable() > 0) {
      read();
    }
  }
}

void ActivateWindow(QWidget* window) {
  if (window == nullptr) {
    return;
  }
  if (window->isMinimized()) {
    window->showNormal();
  }
  window->raise();
  window->activateWindow();
}

}  // namespace taktor::window
