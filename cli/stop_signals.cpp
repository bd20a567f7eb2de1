/*
 * Records the number of the latest stop signal, which nothing here clears, and a suspend request,
 * which lasts until SuspendNow runs.
 */
#include "cli/stop_signals.h"

#include <signal.h>

namespace taktor::cli {
namespace {

volatile sig_atomic_t g_stopSignal = 0;
volatile sig_atomic_t g_suspendRequested = 0;

void OnStopSignal(int signal) {
  g_stopSignal = signal;
}

void OnSuspendSignal(int) {
  g_suspendRequested = 1;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  Handle(SIGINT, OnStopSignal);
  Handle(SIGTERM, OnStopSignal);
  Handle(SIGHUP, OnStopSignal);
  Handle(SIGTSTP, OnSuspendSignal);
}

int StopSignal() {
  return g_stopSignal;
}

bool SuspendRequested() {
  return g_suspendRequested != 0;
}

void SuspendNow() {
  g_suspendRequested = 0;
  // With OnSuspendSignal in place the raise would only set the flag again; the default action
  // stops the process, and the handler is put back afterwards for the next Ctrl-Z.
  Handle(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // the program stops here until it is continued
  Handle(SIGTSTP, OnSuspendSignal);
}

}  // namespace taktor::cli
