// Brings the engine's posted notifications (song end, tempo change) onto the UI thread. The
// engine posts from its timer thread, which must neither lock nor allocate: the target only
// counts the post in an atomic and writes to an eventfd; on the UI thread a socket notifier reads
// the eventfd and turns the counts into queued commands to the main window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cstdint>
#include <memory>

class QWidget;

namespace taktor::window {

class EngineNotifyBridge : public QObject {
  Q_OBJECT
 public:
  // Registers `windowHandle` in the platform's notification registry for `target`.
  EngineNotifyBridge(uint16_t windowHandle, QWidget* target);
  ~EngineNotifyBridge() override;

  // False when the handle could not be registered (the engine then notifies no one).
  bool Registered() const { return registered_; }
  uint16_t WindowHandle() const { return window_; }

 private:
  static void Receive(void* user, uint32_t message, uint32_t wParam, uint32_t lParam);
  void Deliver();

  uint16_t window_;
  QPointer<QWidget> target_;
  int eventFd_ = -1;
  bool registered_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::atomic<uint32_t> songEnds_{0};
  std::atomic<uint32_t> tempoChanges_{0};
  std::atomic<uint32_t> lastTempoParam_{0};
};

}  // namespace taktor::window
