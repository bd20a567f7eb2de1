/*
 * Measures how often a terminal program wakes and how much processor time it takes, playing and
 * then paused. The program runs as a child on a pseudo-terminal, and counters from /proc are
 * sampled before and after each span, so only differences count. Its output has to be read
 * throughout, which makes draining the terminal double as the waiting.
 */
#include <dirent.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "bench/table/probe_modes.h"

namespace taktor::bench {
namespace {

struct Counts {
  long switches = 0;  // voluntary ones of every thread: its wakes (a busy machine's preemptions
                      // are not counted)
  long ticks = 0;     // user and system clock ticks of the process
};

Counts Read(pid_t pid) {
  Counts c;
  const std::string base = "/proc/" + std::to_string(pid);
  if (DIR* dir = opendir((base + "/task").c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream status(base + "/task/" + e->d_name + "/status");
      std::string line;
      while (std::getline(status, line)) {
        // Matching at the start of the line keeps out nonvoluntary_ctxt_switches, which contains
        // the same text.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
          c.switches += std::stol(line.substr(line.find(':') + 1));
        }
      }
    }
    closedir(dir);
  }
  std::ifstream stat(base + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may itself hold spaces and parentheses, so the fields are counted from the
  // last closing one.
  const size_t close = text.rfind(')');
  if (close != std::string::npos) {
    long utime = 0, stime = 0;
    // Fields after the command: state is field 3, utime 14, stime 15.
    std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                &utime, &stime);
    c.ticks = utime + stime;
  }
  return c;
}

// Reads what the program draws so that it never blocks on a full terminal.
void Drain(int master, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(master, &set);
    timeval wait{0, 50000};
    // The 50 ms timeout lets the loop check its deadline when nothing is drawn. A failed or empty
    // read, as after the child has gone, ends the wait early.
    if (select(master + 1, &set, nullptr, nullptr, &wait) > 0 &&
        read(master, buffer, sizeof buffer) <= 0) {
      return;
    }
  }
}

}  // namespace

int Wakes(double seconds, char** command) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  if (pid < 0) return 1;
  const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
  Drain(master, 1.0);
  const Counts a = Read(pid);
  Drain(master, seconds);
  const Counts b = Read(pid);
  if (write(master, " ", 1) != 1) return 1;
  // The half second lets the pause take effect before the second pair of samples.
  Drain(master, 0.5);
  const Counts c = Read(pid);
  Drain(master, seconds);
  const Counts d = Read(pid);
  (void)!write(master, "q", 1);
  Drain(master, 1.0);
  // A program that ignored the q key is asked to end here, since waitpid blocks until it does.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // With 100 clock ticks a second, 5 ticks over 10 s are 0.05 s of processor time, or 0.50 per
  // cent.
  std::printf("%.1f %.1f %.2f %.2f\n", (b.switches - a.switches) / seconds,
              (d.switches - c.switches) / seconds, (b.ticks - a.ticks) / hz / seconds * 100,
              (d.ticks - c.ticks) / hz / seconds * 100);
  return 0;
}

}  // namespace taktor::bench
