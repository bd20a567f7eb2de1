// What a JACK port's buffer cannot take in one cycle: the rest of the block goes out in the next
// cycles, whole and in order, and is counted as late; a message larger than an empty buffer is
// the only one lost, counted and logged with its reason. The port's session is driven directly,
// as the engine's timer thread drives it. taktor-cli play ends with what its JACK ports did.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/midi/jack/jack_midi_client.h"
#include "platform/midi_delivery.h"
#include "platform/midi_out.h"
#include "tests/devices/device_test_env.h"
#include "tests/processes/cli_process.h"
#include "tests/processes/jack_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_for.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using test::WaitFor;

// Every event arriving at an input port of the test's own, as (length, first data byte), in
// order. Storage is made up front: the process callback does not allocate.
class CountingInput {
 public:
  CountingInput() {
    jack_status_t status;
    client_ = jack_client_open(Name().c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
      return;
    }
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    probe_ = jack_port_register(client_, "probe", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &CountingInput::Process, this);
    if (port_ == nullptr || probe_ == nullptr || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~CountingInput() {
    if (client_ != nullptr) {
      jack_client_close(client_);
    }
  }
  bool Ready() const { return client_ != nullptr; }
  static std::string Name() { return "taktor-count-" + std::to_string(getpid()); }
  std::string PortName() const { return Name() + ":in"; }
  // The largest event an empty MIDI buffer of the server takes (0 before the first cycle).
  size_t Capacity() const { return capacity_.load(); }
  size_t Count() const { return count_.load(std::memory_order_acquire); }
  struct Event {
    uint32_t size;
    uint8_t status;
    uint8_t first;  // the first data byte
    uint8_t last;
  };
  std::vector<Event> Events() const { return {events_.begin(), events_.begin() + Count()}; }
  uint32_t Cycles() const { return cyclesWithEvents_.load(); }

 private:
  static constexpr size_t kMax = 1 << 16;
  static int Process(jack_nframes_t frames, void* self) {
    auto* in = static_cast<CountingInput*>(self);
    void* probe = jack_port_get_buffer(in->probe_, frames);
    jack_midi_clear_buffer(probe);
    in->capacity_.store(jack_midi_max_event_size(probe));
    void* buffer = jack_port_get_buffer(in->port_, frames);
    const uint32_t n = jack_midi_get_event_count(buffer);
    if (n > 0) {
      in->cyclesWithEvents_.fetch_add(1);
    }
    for (uint32_t i = 0; i < n; ++i) {
      jack_midi_event_t e;
      const size_t at = in->count_.load(std::memory_order_relaxed);
      if (jack_midi_event_get(&e, buffer, i) != 0 || at >= kMax) {
        continue;
      }
      in->events_[at] = {static_cast<uint32_t>(e.size), e.size > 0 ? e.buffer[0] : uint8_t{0},
                         e.size > 1 ? e.buffer[1] : uint8_t{0},
                         e.size > 0 ? e.buffer[e.size - 1] : uint8_t{0}};
      in->count_.store(at + 1, std::memory_order_release);
    }
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  jack_port_t* probe_ = nullptr;  // an output port of its own, to read the buffer's capacity
  std::vector<Event> events_ = std::vector<Event>(kMax);
  std::atomic<size_t> count_{0};
  std::atomic<uint32_t> cyclesWithEvents_{0};
  std::atomic<size_t> capacity_{0};
};

void AddNotes(Bytes& block, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    block.insert(block.end(), {0x90, static_cast<uint8_t>(i & 0x7F), 0x40});
  }
}

class JackDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        config_.Set("MIDI Ports", "ClientName", "taktor-delivery-" + std::to_string(getpid())));
    ASSERT_TRUE(server_.Start()) << "no JACK server (the install step installs one): "
                                 << server_.Error();
    input_ = std::make_unique<CountingInput>();
    ASSERT_TRUE(input_->Ready());
    (void)TakeMidiDelivery();
  }

  // Sends `block` as one block due now, waits for `expected` events, closes the session.
  void Send(const Bytes& block, size_t expected) {
    std::shared_ptr<OutputDevice> device = MakeJackPortDevice(input_->PortName(), "counted");
    ASSERT_TRUE(device);
    std::unique_ptr<OutputSession> session;
    ASSERT_EQ(device->Open(&session), MIDI_OK);
    overrunsBefore_ = server_.Overruns();
    ASSERT_EQ(
        session->Queue(block.data(), static_cast<uint32_t>(block.size()), CurrentClock().NowUs()),
        MIDI_OK);
    WaitFor([&] { return input_->Count() >= expected; }, 10000);
    session.reset();
  }
  bool Overran() const { return server_.Overruns() != overrunsBefore_; }

  test_env::TempConfig config_{"jack_delivery"};
  test::JackServer server_;
  std::unique_ptr<CountingInput> input_;
  int overrunsBefore_ = 0;
};

TEST_F(JackDelivery, ABlockLargerThanACycleTakesGoesOutWholeInTheNextCycles) {
  ASSERT_TRUE(WaitFor([&] { return input_->Capacity() > 0; }, 5000));
  // More three-byte events than one buffer holds: each takes more than its three bytes.
  const size_t notes = input_->Capacity() / 3 + 500;
  Bytes block;
  AddNotes(block, notes);
  test::LogCapture log;
  Send(block, notes);
  const MidiDelivery d = TakeMidiDelivery();
  if (Overran()) {
    GTEST_SKIP() << "the server overran; JACK drops the events of such a cycle";
  }
  const std::vector<CountingInput::Event> got = input_->Events();
  ASSERT_EQ(got.size(), notes);
  for (size_t i = 0; i < notes; ++i) {
    ASSERT_EQ(got[i].size, 3u) << i;
    ASSERT_EQ(got[i].first, i & 0x7F) << i;
  }
  EXPECT_GE(input_->Cycles(), 2u);
  EXPECT_EQ(d.sessions, 1u);
  EXPECT_EQ(d.Lost(), 0u);
  EXPECT_GT(d.deferred, 0u);
  EXPECT_LT(d.deferred, notes);
  EXPECT_NE(log.Text().find("messages went out a period late"), std::string::npos) << log.Text();
}

TEST_F(JackDelivery, AMessageNoBufferCanHoldIsCountedLostAndTheRestArrives) {
  ASSERT_TRUE(WaitFor([&] { return input_->Capacity() > 0; }, 5000));
  Bytes block = {0xF0};
  block.insert(block.end(), input_->Capacity() + 16, 0x01);
  block.push_back(0xF7);
  AddNotes(block, 10);
  test::LogCapture log;
  Send(block, 10);
  const MidiDelivery d = TakeMidiDelivery();
  if (Overran()) {
    GTEST_SKIP() << "the server overran; JACK drops the events of such a cycle";
  }
  const std::vector<CountingInput::Event> got = input_->Events();
  ASSERT_EQ(got.size(), 10u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, i) << i;
  }
  EXPECT_EQ(d.tooLarge, 1u);
  EXPECT_EQ(d.queueFull, 0u);
  EXPECT_NE(log.Text().find("counted: 1 messages lost (larger than the server's port buffer)"),
            std::string::npos)
      << log.Text();
}

TEST_F(JackDelivery, TaktorCliPlayEndsWithWhatItsJackPortsDelivered) {
  constexpr int kNotes = 8;
  test::SongBuilder song;
  song.Timebase(48).Tempo(240);
  std::vector<test::Event> events;
  for (int i = 0; i < kNotes; ++i) {
    events.push_back(test::Note(static_cast<uint8_t>(60 + i), 6, 5, 100));
  }
  song.Track(0).Channel(0).Events(events);
  const std::string path = song.WriteTemp("jack-delivery-cli");
  // A client name of its own: this process's clients have theirs.
  const std::string folder = test::FreshFolder("jack-delivery-cli");
  std::ofstream(folder + "/platform.ini")
      << "[MIDI Ports]\nClientName=taktor-cli-delivery-" << getpid() << "\n";
  const int overrunsBefore = server_.Overruns();
  const test::CliRun run =
      test::RunCli({"play", "--port-a", input_->PortName(), path}, {{"TAKTOR_CONFIG_DIR", folder}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("taktor-cli: JACK: 0 lost, 0 a period late (port buffer full), "),
            std::string::npos)
      << run.err;
  size_t noteOns = 0;
  WaitFor(
      [&] {
        noteOns = 0;
        for (const CountingInput::Event& e : input_->Events()) {
          noteOns += e.size == 3 && (e.status & 0xF0) == 0x90 && e.last != 0 ? 1 : 0;
        }
        return noteOns >= kNotes;
      },
      5000);
  // A cycle that overran drops its events on any JACK system; only then is a gap excused.
  if (server_.Overruns() == overrunsBefore) {
    EXPECT_EQ(noteOns, size_t{kNotes}) << run.err;
  }
}

}  // namespace
}  // namespace taktor::platform
