// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C in the terminal that started the player, the end of
// a desktop session) end the player as File > Exit does, so that the engine is closed (a
// recording is finished) and the settings are written. The handler only writes the signal's
// number into a pipe; the event loop reads it and runs `stop` there.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace taktor::window {

class StopSignals : public QObject {
 public:
  // Installs the handlers; the previous ones come back when this object goes.
  explicit StopSignals(std::function<void(int)> stop);
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool Installed() const { return notifier_ != nullptr; }

 private:
  void Read();

  std::function<void(int)> stop_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace taktor::window
