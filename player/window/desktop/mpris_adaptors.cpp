/*
 * Translates D-Bus calls on the two media player interfaces into player commands and state
 * queries. Transport slots read the playback status where it matters and then send a command code
 * through the service, which may drop it; property getters compute their answer from the service's
 * current state at the time of the call. Both seeking slots check CanSeek and end in MoveTo.
 * Changes of status and metadata are not announced from here but by the service.
 */
#include "player/window/desktop/mpris_adaptors.h"

#include <QDBusObjectPath>

#include "player/core/player_strings.h"
#include "player/window/commands/command_codes.h"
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
  // A repeated Play while already playing sends no command; Pause has the opposite guard, so it
  // does nothing when stopped or paused.
  if (MprisPlaybackStatus(service_->State()) != QLatin1String("Playing")) {
    service_->Command(IDM_PLAY);
  }
}

void MprisPlayerAdaptor::Pause() {
  if (MprisPlaybackStatus(service_->State()) == QLatin1String("Playing")) {
    service_->Command(IDM_PAUSE);
  }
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

bool MprisPlayerAdaptor::CanSeek() const {
  return service_->State().player.SongLoaded;
}

namespace {

// Metadata without a length yields 0, so Seek then treats a target above 0 as past the end.
qlonglong LengthUs(const QVariantMap& metadata) {
  return metadata.value(QStringLiteral("mpris:length")).toLongLong();
}

}  // namespace

void MprisPlayerAdaptor::MoveTo(qlonglong positionUs) {
  // MPRIS counts in microseconds and the command in milliseconds; the division drops the rest, so
  // 1234567 becomes 1234.
  service_->Command(CMD_SEEK_MS, static_cast<intptr_t>(positionUs / 1000));
  // Reports the position read back from the state, not the requested one, so clients hear where
  // the song really is even if the command was dropped.
  emit Seeked(MprisPositionUs(service_->State()));
}

void MprisPlayerAdaptor::Seek(qlonglong offsetUs) {
  if (!CanSeek()) {
    return;
  }
  // In a song of 180 s at 170 s, an offset of +15 s gives 185 s and skips to the next song, while
  // -200 s gives -30 s and becomes 0.
  const qlonglong target = MprisPositionUs(service_->State()) + offsetUs;
  if (target > LengthUs(service_->CurrentMetadata())) {
    Next();
    return;
  }
  MoveTo(target < 0 ? 0 : target);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs) {
  if (!CanSeek()) {
    return;
  }
  const QVariantMap metadata = service_->CurrentMetadata();
  const auto current = metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
  // The id check protects against a client acting on an old track: its request must not move the
  // song that has since replaced it.
  if (trackId.path() != current.path() || positionUs < 0 || positionUs > LengthUs(metadata)) {
    return;
  }
  MoveTo(positionUs);
}

}  // namespace taktor::window
