/*
 * Answers the media controls' questions by asking the engine afresh on each call; nothing is kept
 * here between calls. The three public functions each test SongInHand first, so without a song
 * they give a fixed answer: stopped, the "no track" id alone, or position 0. With a song, numbers
 * come through LongValue and the title through SongTitle.
 */
#include "player/window/desktop/mpris_song.h"

#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/core/text/cp932_to_utf8.h"
#include "player/window/panels/title_bar.h"

namespace taktor::window {

namespace {

// A null TaktorStatus counts as no song, which lets MprisPlaybackStatus call it without a test of
// its own.
bool SongInHand(const WindowState& state) {
  return state.engine.TaktorStatus != nullptr && state.player.SongLoaded != 0;
}

// A nonzero return from the engine means failure and gives 0.
uint32_t LongValue(const WindowState& state, uint16_t id) {
  uint32_t value = 0;
  if (state.engine.TaktorGetLong(state.player.instance, id, &value) != 0) {
    return 0;
  }
  return value;
}

QString SongTitle(const WindowState& state) {
  const char* title = nullptr;
  if (state.engine.TaktorGetLong(state.player.instance, PROP_TITLE, &title) != 0) {
    return {};
  }
  // Only kTitleBytes and 128 are accepted as sizes; a failed call or another value falls back to
  // kTitleBytes.
  uint16_t size = kTitleBytes;
  if (state.engine.TaktorGetWord(state.player.instance, PROP_TITLE_SIZE, &size) != 0 ||
      (size != kTitleBytes && size != 128)) {
    size = kTitleBytes;
  }
  const QByteArray bytes = TitleLineText(title, size);
  return QString::fromStdString(
      player::Cp932ToUtf8(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace

QString MprisPlaybackStatus(const WindowState& state) {
  if (!SongInHand(state)) {
    return QStringLiteral("Stopped");
  }
  switch (state.engine.TaktorStatus(state.player.instance)) {
    case PLAY_RUNNING:
      return QStringLiteral("Playing");
    case PLAY_PAUSED:
      return QStringLiteral("Paused");
    default:
      return QStringLiteral("Stopped");
  }
}

QVariantMap MprisMetadata(const WindowState& state, uint32_t trackNumber) {
  QVariantMap metadata;
  if (!SongInHand(state)) {
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(
                        QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
    return metadata;
  }
  metadata.insert(QStringLiteral("mpris:trackid"),
                  QVariant::fromValue(QDBusObjectPath(
                      QStringLiteral("/org/mpris/MediaPlayer2/taktor/track/%1").arg(trackNumber))));
  metadata.insert(QStringLiteral("xesam:title"), SongTitle(state));
  // Milliseconds become microseconds: 2500 gives 2500000. The cast comes before the multiplication
  // because a 32-bit product would wrap for songs longer than about 71 minutes.
  metadata.insert(QStringLiteral("mpris:length"),
                  static_cast<qlonglong>(LongValue(state, PROP_SONG_LENGTH_MS)) * 1000);
  const QString path =
      QFileInfo(QFile::decodeName(state.player.currentSongPath)).absoluteFilePath();
  metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString());
  return metadata;
}

qlonglong MprisPositionUs(const WindowState& state) {
  if (!SongInHand(state)) {
    return 0;
  }
  return static_cast<qlonglong>(LongValue(state, PROP_ELAPSED_MS)) * 1000;
}

}  // namespace taktor::window
