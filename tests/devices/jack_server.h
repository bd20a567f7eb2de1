// A JACK server of the test's own: jackd with the dummy driver under a unique server name, which
// JACK clients of this process use (JACK_DEFAULT_SERVER). Stopped by the destructor, also when a
// test fails.
#pragma once

#include <sys/types.h>

#include <string>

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
  const std::string& Name() const { return name_; }
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

}  // namespace taktor::test
