// The player on the session bus as org.mpris.MediaPlayer2.taktor, so that media keys, playerctl
// and the desktop's media widget drive the window. Its commands go through the main window's
// command dispatch, as the menu's and the toolbar's do; after each command the window handled,
// it tells the bus what changed in the play state and the song. Without a session bus the
// window works as before and the device log says so once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>

#include "player/window/state/window_state.h"

namespace taktor::window {

class MainWindow;

constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.taktor";
constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";

class MprisService : public QObject {
  Q_OBJECT
 public:
  // Reads the play state and the song through the window's state, which outlives the service.
  explicit MprisService(MainWindow* window);
  ~MprisService() override;

  // True once the object and the name are on the bus.
  bool Registered() const { return registered_; }

  // A command of the main window's dispatch; ignored while a modal dialog is open (the toolbar
  // cannot be clicked then either).
  void Command(uint16_t code, intptr_t lParam = 0);
  void RaiseWindow();
  // The song's metadata; a song other than the last one told gets a new track id.
  QVariantMap CurrentMetadata();
  const WindowState& State() const { return state_; }

 private:
  void ScheduleAnnounce();
  void Announce();

  QPointer<MainWindow> window_;
  const WindowState& state_;
  bool registered_ = false;
  bool announcePending_ = false;
  uint32_t trackNumber_ = 0;
  QVariantMap trackIdentity_;  // the metadata without its track id
  QString announcedStatus_;
  QVariantMap announcedMetadata_;
};

}  // namespace taktor::window
