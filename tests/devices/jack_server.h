// A JACK server of the test's own: jackd with the dummy driver under a unique server name, which
// JACK clients of this process use (JACK_DEFAULT_SERVER). Stopped by the destructor, also when a
// test fails. It counts the server's overruns (cycles that did not finish in time): JACK drops
// the MIDI events of such a cycle, on any system, so a test of complete delivery means nothing
// across one.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

struct _jack_client;

namespace taktor::test {

class JackServer {
 public:
  JackServer() = default;
  ~JackServer() { Stop(); }
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  // Starts the server and waits (up to `timeoutMs`) until a client can connect. False with
  // Error() when jackd is missing or does not come up.
  bool Start(int timeoutMs = 10000);
  void Stop();
  // Kills the server at once (SIGKILL), as a crash would; its clients are told nothing. A killed
  // server leaves its entry in JACK's registry of servers, which holds only a few: Stop starts
  // and stops a server of the same name once more, which takes the entry back.
  void Kill();
  const std::string& Name() const { return name_; }
  // Overruns since the server came up.
  int Overruns() const { return overruns_.load(); }
  const std::string& Error() const { return error_; }

 private:
  static int CountOverrun(void* self);
  void StopServer();

  // Holds one of the machine's few server slots while the server runs (see Start).
  int slot_ = -1;
  pid_t pid_ = -1;
  bool killed_ = false;
  ::_jack_client* watcher_ = nullptr;  // a client that is told of every overrun
  std::atomic<int> overruns_{0};
  std::string name_;
  std::string error_;
};

}  // namespace taktor::test
