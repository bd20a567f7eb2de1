/*
 * Turns stop signals into a call on the event loop. OnSignal writes the number to a socket pair,
 * the notifier sees it, and Read passes it to stop_. The pair is global because a signal handler
 * receives no object, so one StopSignals can be active at a time.
 */
#include "player/window/shell/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "platform/log.h"

namespace taktor::window {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[3];

void OnSignal(int number) {
  // write() may change errno under the interrupted code.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  // A full pipe already holds a request to stop: nothing is lost.
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> stop) : stop_(std::move(stop)) {
  if (g_pipe[0] >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
    platform::Log(platform::LogLevel::kWarning,
                  "window: no pipe for the stop signals; they end the player at once");
    return;
  }
  // A blocking write could hang the very thread that has to empty the pipe.
  fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::Read);
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
}

StopSignals::~StopSignals() {
  if (notifier_ == nullptr) {
    return;
  }
  // Handlers go back before the descriptors close, so none writes to a closed one.
  for (int i = 0; i < 3; ++i) {
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  delete notifier_;
  notifier_ = nullptr;
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::Read() {
  char byte = 0;
  if (read(g_pipe[0], &byte, 1) != 1) {
    return;
  }
  if (stop_) {
    stop_(static_cast<unsigned char>(byte));
  }
}

}  // namespace taktor::window
