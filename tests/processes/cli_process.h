// Runs the built taktor-cli as a child process, with a fresh configuration folder, and
// collects what it prints.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace taktor::test {

struct CliRun {
  int exitCode = -1;  // 128 + n when the child died of signal n
  std::string out;
  std::string err;
};

// Path of the binary: $TAKTOR_TEST_BIN_DIR/taktor-cli.
std::string CliBinary();

// A fresh, empty folder for one test (settings, outputs).
std::string FreshFolder(const std::string& name);

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Runs `args` to completion. `env` is added to the environment; TAKTOR_CONFIG_DIR should be
// among it so that no settings of the machine's user leak in.
CliRun RunCli(const std::vector<std::string>& args, const EnvList& env);

// A child that runs while the test watches its output.
class CliChild {
 public:
  CliChild(const std::vector<std::string>& args, const EnvList& env);
  ~CliChild();
  // Reads standard output until a line containing `text` has arrived; false at end of output.
  bool WaitForLine(const std::string& text);
  // Reads standard error until `text` has arrived; false at its end or after `timeoutMs`.
  bool WaitForError(const std::string& text, int timeoutMs);
  void Signal(int signal);
  // Waits for the end and returns what it printed (the output read so far included). A child
  // still running after `giveUpMs` (when given) is killed: its exit code is then 128 + SIGKILL.
  CliRun Wait(int giveUpMs = -1);

 private:
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;  // read by WaitForError
  size_t scanned_ = 0;
};

}  // namespace taktor::test
