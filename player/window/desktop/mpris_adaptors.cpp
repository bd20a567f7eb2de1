#include "player/window/desktop/mpris_adaptors.h"

#include "player/core/player_strings.h"
#include "player/window/desktop/mpris_service.h"
#include "player/window/desktop/mpris_song.h"
#include "player/window/shell/main_menu.h"

namespace taktor::window {

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::Identity() const {
  return QString::fromLatin1(player::kAppCaption);
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const {
  return {QStringLiteral("audio/x-rcp"), QStringLiteral("audio/x-rcq")};
}

void MprisRootAdaptor::Raise() {
  service_->RaiseWindow();
}

void MprisRootAdaptor::Quit() {
  service_->Command(IDM_EXIT);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
  return MprisPlaybackStatus(service_->State());
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
  return service_->CurrentMetadata();
}

qlonglong MprisPlayerAdaptor::Position() const {
  return MprisPositionUs(service_->State());
}

// Play, Pause and Stop are the menu's items, which press the toolbar's buttons as a click does.
void MprisPlayerAdaptor::Play() {
  if (MprisPlaybackStatus(service_->State()) != QLatin1String("Playing"))
    service_->Command(IDM_PLAY);
}

void MprisPlayerAdaptor::Pause() {
  if (MprisPlaybackStatus(service_->State()) == QLatin1String("Playing"))
    service_->Command(IDM_PAUSE);
}

void MprisPlayerAdaptor::PlayPause() {
  if (MprisPlaybackStatus(service_->State()) == QLatin1String("Playing")) {
    Pause();
  } else {
    Play();
  }
}

void MprisPlayerAdaptor::Stop() {
  service_->Command(IDM_STOP);
}

void MprisPlayerAdaptor::Next() {
  service_->Command(IDM_SKIP);
}

void MprisPlayerAdaptor::Previous() {
  service_->Command(IDM_REWIND);
}

void MprisPlayerAdaptor::Seek(qlonglong) {}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}

}  // namespace taktor::window
