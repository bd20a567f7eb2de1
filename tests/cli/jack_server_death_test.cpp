// taktor-cli playing to a JACK port when the JACK server dies (SIGKILL, as a crash would): the
// program says that the server stopped, and Ctrl-C or SIGTERM still ends it within a second
// with the exit status it documents (128 + the signal's number). The server is the test's own
// (the dummy driver), and so is the port the song plays to.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tests/processes/jack_server.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// A MIDI input port that counts the events arriving at it.
class CountingPort {
 public:
  explicit CountingPort(const std::string& client) {
    jack_status_t status;
    client_ = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
      return;
    }
    port_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &CountingPort::Process, this);
    if (port_ == nullptr || jack_activate(client_) != 0) {
      client_ = nullptr;
    }
  }
  // The client is left open: once its server is gone, closing it may wait for the server.
  bool Ready() const { return client_ != nullptr; }
  int Count() const { return count_.load(); }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* in = static_cast<CountingPort*>(self);
    in->count_.fetch_add(
        static_cast<int>(jack_midi_get_event_count(jack_port_get_buffer(in->port_, frames))));
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<int> count_{0};
};

template <typename F>
bool WaitUntil(F done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A minute of quarter notes.
std::string MinuteOfNotes() {
  SongBuilder song;
  song.Title("Long").Timebase(48).Tempo(120);
  song.Track(0).Events(std::vector<Event>(120, Note(60, 48, 24, 100)));
  return song.WriteTemp("jack-server-death");
}

TEST(CliJackServerDeath, ASignalEndsThePlayWithinASecondWithTheReason) {
  const std::string song = MinuteOfNotes();
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    JackServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    // JACK names a client's socket after the client alone: a name of this process's own.
    const std::string client = "taktor-cli-test-" + std::to_string(getpid());
    CountingPort port(client);
    ASSERT_TRUE(port.Ready());
    const std::string folder = FreshFolder(std::string("jack-death-") + std::to_string(signal));
    // JACK_DEFAULT_SERVER (set by the server) is passed on with the rest of the environment.
    CliChild child({"play", "--port-a", client + ":midi_in", song},
                   {{"TAKTOR_CONFIG_DIR", folder}});
    ASSERT_TRUE(child.WaitForLine("Playing Long"));
    ASSERT_TRUE(WaitUntil([&] { return port.Count() >= 2; }, 10000)) << "no note arrived";

    server.Kill();
    EXPECT_TRUE(child.WaitForError("the JACK server stopped", 2000))
        << "taktor-cli does not say that the JACK server stopped";
    const auto signalled = std::chrono::steady_clock::now();
    child.Signal(signal);
    const CliRun run = child.Wait(1000);  // killed after a second
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - signalled);
    EXPECT_EQ(run.exitCode, 128 + signal) << "after " << took.count() << " ms\n" << run.err;
    EXPECT_LT(took.count(), 1000);
  }
}

}  // namespace
}  // namespace taktor::test
