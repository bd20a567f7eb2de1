/*
 * Launches the command-line player with its standard output and error on pipes, and lets a test
 * either run it to the end or follow it as it runs. Creating a CliChild forks the process at once;
 * WaitForLine and WaitForError then pull text from the pipes into out_ and err_. Wait reads the
 * rest, collects the exit status and gives up the pid, so watching and signalling belong before
 * it. A child that was never waited for is killed and reaped by the destructor.
 */
#include "tests/processes/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Folds a wait status into one number: exit(3) gives 3, death by SIGKILL (9) gives 137.
int ExitCode(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return -1;
}

pid_t Spawn(const std::vector<std::string>& args, const EnvList& env, int* outFd, int* errFd) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::string binary = CliBinary();
  pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);  // not a terminal: the player plays straight through
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    // Set after the fork, so the test process keeps its own environment.
    for (const auto& [key, value] : env) {
      setenv(key.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  // While the parent holds a write end, its reads never see the end of output, even after the
  // child has died.
  close(out[1]);
  close(err[1]);
  *outFd = out[0];
  *errFd = err[0];
  return pid;
}

}  // namespace

std::string CliBinary() {
  const char* dir = std::getenv("TAKTOR_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/taktor-cli";
}

std::string FreshFolder(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(ProcessTempFolder()) / "cli" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

CliRun RunCli(const std::vector<std::string>& args, const EnvList& env) {
  CliChild child(args, env);
  return child.Wait();
}

CliChild::CliChild(const std::vector<std::string>& args, const EnvList& env) {
  pid_ = Spawn(args, env, &outFd_, &errFd_);
}

CliChild::~CliChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) {
    close(outFd_);
  }
  if (errFd_ >= 0) {
    close(errFd_);
  }
}

bool CliChild::WaitForLine(const std::string& text) {
  char buffer[1024];
  for (;;) {
    // The search resumes after the last matched line, so waiting twice for the same text needs two
    // lines. A match counts only once its newline has arrived.
    size_t found = out_.find(text, scanned_);
    if (found != std::string::npos && out_.find('\n', found) != std::string::npos) {
      scanned_ = out_.find('\n', found) + 1;
      return true;
    }
    ssize_t n = read(outFd_, buffer, sizeof buffer);
    if (n > 0) {
      out_.append(buffer, n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
}

bool CliChild::WaitForError(const std::string& text, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[1024];
  // Searches everything read so far, so text that arrived before an earlier call returned still
  // matches.
  while (err_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd fd = {errFd_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return false;
    }
    const ssize_t n = read(errFd_, buffer, sizeof buffer);
    if (n > 0) {
      err_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

void CliChild::Signal(int signal) {
  kill(pid_, signal);
}

CliRun CliChild::Wait(int giveUpMs) {
  CliRun run;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(giveUpMs);
  // Both pipes are drained together, so that a child filling one of them never blocks.
  std::string err = std::move(err_);
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    int waitMs = -1;
    if (giveUpMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          giveUp - std::chrono::steady_clock::now());
      // Clamped at 0 because poll takes a negative timeout as no limit.
      waitMs = static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    const int ready = poll(fds, 2, waitMs);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (ready == 0) {
      kill(pid_, SIGKILL);  // the pipes close with it
      // With the deadline dropped, the loop goes on collecting what the child wrote before it was
      // killed.
      giveUpMs = -1;
      continue;
    }
    for (pollfd& fd : fds) {
      if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      ssize_t n = read(fd.fd, buffer, sizeof buffer);
      if (n > 0) {
        (fd.fd == outFd_ ? out_ : err).append(buffer, n);
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors; the member keeps the real one for the destructor to
        // close.
        fd.fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // Keeps the destructor from killing a pid that is already reaped and may be reused.
  pid_ = -1;
  run.exitCode = ExitCode(status);
  run.out = out_;
  run.err = err;
  return run;
}

}  // namespace taktor::test
