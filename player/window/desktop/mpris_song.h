// What the desktop's media controls are told about the player: the play state and the loaded
// song, read from the engine as the window shows them.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>

#include "player/window/state/window_state.h"

namespace taktor::window {

// "Playing", "Paused" or "Stopped".
QString MprisPlaybackStatus(const WindowState& state);
// The loaded song: mpris:trackid, xesam:title (decoded as the title strip decodes it),
// mpris:length (µs) and xesam:url; only the "no track" id without a song.
QVariantMap MprisMetadata(const WindowState& state, uint32_t trackNumber);
// Where the song stands, in µs.
qlonglong MprisPositionUs(const WindowState& state);

}  // namespace taktor::window
