// A JACK server of the test's own: jackd with the dummy driver under a server name that no other
// process uses meanwhile, which JACK clients of this process use (JACK_DEFAULT_SERVER). JACK's
// registry of servers holds eight, and an entry that a killed server left is taken back only by a
// server of the same name: the names are a few fixed slots ("taktor-jack-N"), each held with a
// lock on a file for as long as the test's server lives (a test waits for one to come free), so
// that test processes side by side never share one and what a crashed one left is taken back by
// the next. Stopped by the
// destructor, also when a test fails. It counts the server's overruns (cycles that did not finish
// in time): JACK drops the MIDI events of such a cycle, on any system, so a test of complete
// delivery means nothing across one. Once stopped, nothing of it is left in /dev/shm.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>

struct _jack_client;

namespace taktor::test {

class JackServer {
 public:
  JackServer() = default;
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  // Starts the server and waits (up to `timeoutMs`) until a client can connect. False with
  // Error() when jackd is missing or does not come up.
  bool Start(int timeoutMs = 10000);
  void Stop();
  // Kills the server at once (SIGKILL), as a crash would; its clients are told nothing. A killed
  // server leaves its entry in JACK's registry of servers: Stop starts and stops a server of the
  // same name once more, which takes the entry back.
  void Kill();
  const std::string& Name() const { return name_; }
  // Overruns since the server came up.
  int Overruns() const { return overruns_.load(); }
  const std::string& Error() const { return error_; }

 private:
  static int CountOverrun(void* self);
  enum class Started { kUp, kExited, kNotInTime };
  // Starts jackd and waits until a client can connect, it exits, or `deadline` passes.
  Started Spawn(std::chrono::steady_clock::time_point deadline);
  // Takes the first free slot, one whose server name no server uses, waiting for one to come
  // free. False when none did.
  bool TakeSlot();
  // Removes what a server of the slot's name and its clients left in /dev/shm.
  void RemoveLeftovers() const;

  int slotLock_ = -1;  // the locked file of the slot held, -1 before one is taken
  pid_t pid_ = -1;
  bool killed_ = false;
  ::_jack_client* watcher_ = nullptr;  // a client that is told of every overrun
  std::atomic<int> overruns_{0};
  std::string name_;
  std::string error_;
};

}  // namespace taktor::test
