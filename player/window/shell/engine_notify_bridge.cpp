/*
 * Splits each notification between two threads: Receive counts it in an atomic and writes the
 * eventfd, and Deliver, woken by the socket notifier, empties the counts and posts commands to the
 * window. The eventfd is just a wake-up; the atomics hold what happened.
 */
#include "player/window/shell/engine_notify_bridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QWidget>

#include "platform/log.h"
#include "platform/notify.h"
#include "player/window/commands/command_codes.h"
#include "player/window/commands/command_dispatch.h"

namespace taktor::window {

EngineNotifyBridge::EngineNotifyBridge(uint16_t windowHandle, QWidget* target)
    : window_(windowHandle), target_(target) {
  eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (eventFd_ < 0) {
    platform::Log(platform::LogLevel::kError, "cannot make the wake-up of engine notifications");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(eventFd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &EngineNotifyBridge::Deliver);
  registered_ = platform::RegisterNotifyTarget(window_, &EngineNotifyBridge::Receive, this);
}

EngineNotifyBridge::~EngineNotifyBridge() {
  if (registered_) {
    platform::UnregisterNotifyTarget(window_);
  }
  // The notifier watches the descriptor, so it goes before the descriptor is closed.
  notifier_.reset();
  if (eventFd_ >= 0) {
    close(eventFd_);
  }
}

// On the posting thread: atomics and one write(2), nothing that locks or allocates.
void EngineNotifyBridge::Receive(void* user, uint32_t message, uint32_t wParam, uint32_t lParam) {
  auto* self = static_cast<EngineNotifyBridge*>(user);
  if (message != platform::WM_COMMAND) {
    return;
  }
  if (wParam == ENGINE_SONG_END_CMD) {
    self->songEnds_.fetch_add(1, std::memory_order_acq_rel);
  } else if (wParam == ENGINE_TEMPO_CHANGED_CMD) {
    // Stored before the count is raised with release order, so when Deliver takes the count it
    // sees this tempo or a later one.
    self->lastTempoParam_.store(lParam, std::memory_order_relaxed);
    self->tempoChanges_.fetch_add(1, std::memory_order_acq_rel);
  } else {
    return;
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(self->eventFd_, &one, sizeof one);
}

void EngineNotifyBridge::Deliver() {
  uint64_t count = 0;
  // The read resets the eventfd and must come before the counts are taken: a post that arrives
  // after it wakes the notifier again, so its count is not left lying.
  [[maybe_unused]] const ssize_t got = read(eventFd_, &count, sizeof count);
  // Tempo changes only ask for a refresh, so several become one; every song end counts.
  if (tempoChanges_.exchange(0, std::memory_order_acq_rel) != 0) {
    PostCommand(target_.data(), ENGINE_TEMPO_CHANGED_CMD,
                lastTempoParam_.load(std::memory_order_relaxed));
  }
  for (uint32_t ends = songEnds_.exchange(0, std::memory_order_acq_rel); ends > 0; --ends) {
    PostCommand(target_.data(), ENGINE_SONG_END_CMD, 0);
  }
}

}  // namespace taktor::window
