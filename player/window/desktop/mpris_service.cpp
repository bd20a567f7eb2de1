/*
 * Publishes the player on the session bus and keeps its clients informed. The constructor
 * registers the object and name, records the status and metadata as a baseline, and then listens
 * for handled commands; if the bus is unavailable it logs why and leaves the service inactive.
 * Incoming requests go through Command or RaiseWindow to the main window. In the other direction,
 * a handled command schedules Announce, which compares the current state with what was last
 * announced and sends the differences.
 */
#include "player/window/desktop/mpris_service.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <string>

#include "player/window/desktop/mpris_adaptors.h"
#include "player/window/desktop/mpris_song.h"
#include "player/window/shell/device_log.h"
#include "player/window/shell/main_window.h"

namespace taktor::window {

namespace {

constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

// A session bus to connect to: its address, or the per-user bus of the login session. Without
// either, connecting would try to start a bus of its own.
bool SessionBusNamed() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    return true;
  }
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void LogUnavailable(const QString& why) {
  const std::string line = "Media controls (MPRIS) off: " + why.toStdString();
  DeviceLog::Instance().Add(platform::LogLevel::kInfo, line.c_str());
}

}  // namespace

MprisService::MprisService(MainWindow* window) : window_(window), state_(window->State()) {
  if (!SessionBusNamed()) {
    LogUnavailable(QStringLiteral("no session bus"));
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    LogUnavailable(bus.lastError().message());
    return;
  }
  // The adaptors are children of this object, which deletes them, and they must exist before
  // registerObject puts their interfaces on the bus.
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
  // The object goes first, so a client that sees the name appear finds the object ready. If the
  // name is refused, for instance because another process holds it, the object is withdrawn again.
  if (!bus.registerObject(QString::fromLatin1(kMprisObjectPath), this) ||
      !bus.registerService(QString::fromLatin1(kMprisServiceName))) {
    LogUnavailable(bus.lastError().message());
    bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
    return;
  }
  registered_ = true;
  announcedStatus_ = MprisPlaybackStatus(state_);
  announcedMetadata_ = CurrentMetadata();
  connect(window, &MainWindow::commandHandled, this, &MprisService::ScheduleAnnounce);
}

MprisService::~MprisService() {
  // Without a completed registration there is nothing to take back, and the bus is not touched.
  if (!registered_) {
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(QString::fromLatin1(kMprisServiceName));
  bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
}

void MprisService::Command(uint16_t code, intptr_t lParam) {
  // An open modal dialog blocks the window for the user, so bus commands are dropped as well, Quit
  // included; they are not queued for later.
  if (window_ == nullptr || QApplication::activeModalWidget() != nullptr) {
    return;
  }
  window_->HandleCommand(code, lParam);
}

void MprisService::RaiseWindow() {
  if (window_ == nullptr) {
    return;
  }
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
}

// Gives a new track number whenever the metadata other than the track id differs from the last
// seen. If the number is 3 and the title changes, the map is built again with 4. Reading can
// therefore advance the counter, and a reload that yields equal metadata keeps its number.
QVariantMap MprisService::CurrentMetadata() {
  QVariantMap metadata = MprisMetadata(state_, trackNumber_);
  QVariantMap identity = metadata;
  identity.remove(QStringLiteral("mpris:trackid"));
  if (identity != trackIdentity_) {
    trackIdentity_ = identity;
    metadata = MprisMetadata(state_, ++trackNumber_);
  }
  return metadata;
}

// A command often sends others on its way (a stop, a load, a play); the bus hears the outcome
// once, when the event loop is back.
void MprisService::ScheduleAnnounce() {
  // Several commands in one go share a single queued call.
  if (announcePending_) {
    return;
  }
  announcePending_ = true;
  QMetaObject::invokeMethod(this, &MprisService::Announce, Qt::QueuedConnection);
}

void MprisService::Announce() {
  // Cleared first, so a command handled from now on schedules a fresh announcement.
  announcePending_ = false;
  QVariantMap changed;
  const QString status = MprisPlaybackStatus(state_);
  if (status != announcedStatus_) {
    announcedStatus_ = status;
    changed.insert(QStringLiteral("PlaybackStatus"), status);
  }
  const QVariantMap metadata = CurrentMetadata();
  if (metadata != announcedMetadata_) {
    announcedMetadata_ = metadata;
    changed.insert(QStringLiteral("Metadata"), metadata);
  }
  if (changed.isEmpty()) {
    return;
  }
  // Built by hand because Qt's adaptors do not send PropertiesChanged on their own.
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kMprisObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  // The last argument lists properties invalidated without a value; it is empty since the new
  // values travel in the map.
  signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace taktor::window
