// A song played by the engine, on its real timer thread, through the system's device list to a
// JACK MIDI port: every message arrives, in order, at the frame of its hand-over time one period
// later; a port that goes away during playback does no harm, and the next play reports the open
// error; a server that dies during play leaves the play going and a stop that returns at once.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/midi/jack/jack_midi_client.h"
#include "platform/midi/midi_splitter.h"
#include "platform/midi_out.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tests/devices/device_test_env.h"
#include "tests/processes/cli_process.h"
#include "tests/processes/jack_server.h"
#include "tests/support/wait_for.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;
constexpr uint16_t kClient = 0x1234;
// JACK names a client's socket after the client alone, whatever the server: test processes that
// run side by side, each with a server of its own, need client names of their own.
const std::string kInClient = "taktor-test-in-" + std::to_string(getpid());
const std::string kOutClient = "taktor-test-out-" + std::to_string(getpid());
constexpr uint16_t kElapsedMs = PROP_ELAPSED_MS;

// The messages arriving at a JACK MIDI input port of the test's own, a client of its own that
// registers its port before it is activated, as most programs do. The process callback stores
// them without locking or allocating; the client is deactivated and closed before any of its
// storage goes, so no callback runs into a destroyed object.
class JackInput {
 public:
  JackInput() {
    jack_status_t status;
    client_ = jack_client_open(kInClient.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
      return;
    }
    port_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (port_ == nullptr || jack_set_process_callback(client_, &JackInput::Process, this) != 0 ||
        jack_activate(client_) != 0) {
      Unplug();
    }
  }
  ~JackInput() { Unplug(); }
  JackInput(const JackInput&) = delete;
  JackInput& operator=(const JackInput&) = delete;
  bool Ready() const { return client_ != nullptr; }
  // Closes the client and with it the port (as unplugging a device would). No callback runs
  // once it returns.
  void Unplug() {
    if (client_ == nullptr) {
      return;
    }
    jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
  }
  Messages Received() const {
    const size_t n = count_.load(std::memory_order_acquire);
    Messages out;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* at = bytes_.data() + records_[i].offset;
      out.emplace_back(at, at + records_[i].length);
    }
    return out;
  }
  size_t Count() const { return count_.load(std::memory_order_acquire); }
  // Messages that did not fit the storage; a test that sees any is not measuring delivery.
  size_t Dropped() const { return dropped_.load(); }

 private:
  static constexpr size_t kMaxMessages = 8192;
  static constexpr size_t kMaxBytes = 256 * 1024;
  struct Record {
    size_t offset;
    size_t length;
  };
  static int Process(jack_nframes_t frames, void* self) {
    auto* in = static_cast<JackInput*>(self);
    void* buffer = jack_port_get_buffer(in->port_, frames);
    const uint32_t events = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < events; ++i) {
      jack_midi_event_t e;
      if (jack_midi_event_get(&e, buffer, i) != 0) {
        continue;
      }
      const size_t n = in->count_.load(std::memory_order_relaxed);
      if (n >= kMaxMessages || in->used_ + e.size > kMaxBytes) {
        in->dropped_.fetch_add(1);
        continue;
      }
      std::copy(e.buffer, e.buffer + e.size, in->bytes_.begin() + static_cast<long>(in->used_));
      in->records_[n] = {in->used_, e.size};
      in->used_ += e.size;
      in->count_.store(n + 1, std::memory_order_release);
    }
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(kMaxBytes);
  std::vector<Record> records_ = std::vector<Record>(kMaxMessages);
  size_t used_ = 0;  // the process callback's
  std::atomic<size_t> count_{0};
  std::atomic<size_t> dropped_{0};
};

// Note-ons arriving at a JACK MIDI input port of the test's own, with the time of the frame
// each was written at (in JACK's microseconds), as a receiving client sees them.
class JackFrameInput {
 public:
  JackFrameInput() {
    const std::string name = FramesClient();
    jack_status_t status;
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
      return;
    }
    port_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackFrameInput::Process, this);
    if (port_ == nullptr || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackFrameInput() {
    if (client_ != nullptr) {
      jack_client_close(client_);
    }
  }
  bool Ready() const { return client_ != nullptr; }
  // Short enough to be listed whole (31 characters).
  static std::string FramesClient() { return "taktor-frames-" + std::to_string(getpid()); }
  std::string PortName() const { return FramesClient() + ":midi_in"; }
  uint32_t PeriodUs() const {
    return static_cast<uint32_t>(uint64_t{jack_get_buffer_size(client_)} * 1000000 /
                                 jack_get_sample_rate(client_));
  }
  // How far the server's clock ran ahead of the system's at most, in µs.
  int64_t MaxLeadUs() const { return maxLeadUs_.load(); }
  // A note-on received: its key, the time of its frame and the length of its cycle, both by
  // the cycle's own mapping to JACK's clock.
  struct Received {
    uint8_t key;
    uint64_t timeUs;
    uint64_t cycleUs;
  };
  std::vector<Received> NoteOns() const {
    const size_t n = std::min<size_t>(count_.load(std::memory_order_acquire), kMax);
    return {notes_, notes_ + n};
  }

 private:
  static constexpr size_t kMax = 4096;
  static int Process(jack_nframes_t frames, void* self) {
    auto* in = static_cast<JackFrameInput*>(self);
    void* buffer = jack_port_get_buffer(in->port_, frames);
    // The cycle's own mapping from frames to time, as the sender's (jack_get_cycle_times).
    jack_nframes_t start = 0;
    jack_time_t startUs = 0;
    jack_time_t nextUs = 0;
    float periodUs = 0;
    if (jack_get_cycle_times(in->client_, &start, &startUs, &nextUs, &periodUs) != 0) {
      return 0;
    }
    // A cycle that claims to start after the callback began: the server's clock runs ahead of
    // the system's (a dummy driver on a loaded machine does).
    const int64_t lead = static_cast<int64_t>(startUs) - static_cast<int64_t>(jack_get_time());
    if (lead > in->maxLeadUs_.load(std::memory_order_relaxed)) {
      in->maxLeadUs_.store(lead, std::memory_order_relaxed);
    }
    const uint32_t events = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < events; ++i) {
      jack_midi_event_t e;
      if (jack_midi_event_get(&e, buffer, i) != 0 || e.size != 3) {
        continue;
      }
      if ((e.buffer[0] & 0xF0) != 0x90 || e.buffer[2] == 0) {
        continue;
      }
      const size_t at = in->count_.load(std::memory_order_relaxed);
      if (at >= kMax) {
        continue;
      }
      in->notes_[at] = {e.buffer[1], startUs + (nextUs - startUs) * e.time / frames,
                        nextUs - startUs};
      in->count_.store(at + 1, std::memory_order_release);
    }
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  Received notes_[kMax];
  std::atomic<int64_t> maxLeadUs_{INT64_MIN};
  std::atomic<size_t> count_{0};
};

// A JACK client of the test's own whose MIDI input ports come and go as the test says.
class JackPorts {
 public:
  explicit JackPorts(const std::string& name) : name_(name) {
    jack_status_t status;
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client_ != nullptr && jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackPorts() {
    if (client_ != nullptr) {
      jack_client_close(client_);
    }
  }
  bool Ready() const { return client_ != nullptr; }
  // Adds an input port; `physical` flags it as a device's, as a bridge to hardware does.
  std::string Add(const std::string& port, bool physical = false) {
    const unsigned long flags = JackPortIsInput | (physical ? JackPortIsPhysical : 0);
    jack_port_t* p = jack_port_register(client_, port.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    if (p != nullptr) {
      ports_.push_back(p);
    }
    return name_ + ":" + port;
  }
  void Remove(const std::string& fullName) {
    for (auto it = ports_.begin(); it != ports_.end(); ++it) {
      if (fullName == jack_port_name(*it)) {
        jack_port_unregister(client_, *it);
        ports_.erase(it);
        return;
      }
    }
  }

 private:
  std::string name_;
  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> ports_;
};

// The system's MIDI outputs, installed in their place, keeping the time each note-on was due at
// (on JACK's clock): the due time the engine gives with the block, or else the moment it is
// handed over (the device layer reads its clock right after).
class StampingMidiOut : public MidiOutSystem {
 public:
  StampingMidiOut() { SetMidiOut(this); }
  ~StampingMidiOut() override { SetMidiOut(nullptr); }
  std::vector<std::pair<uint8_t, uint64_t>> NoteOns() const {
    const size_t n = std::min<size_t>(count_.load(std::memory_order_acquire), kMax);
    return {notes_.begin(), notes_.begin() + static_cast<std::ptrdiff_t>(n)};
  }

  uint16_t NumDevs() override { return SystemMidiOut().NumDevs(); }
  uint16_t GetDevCaps(int32_t id, MidiOutCaps* caps) override {
    return SystemMidiOut().GetDevCaps(id, caps);
  }
  uint16_t Open(uint16_t* handle, int32_t id) override { return SystemMidiOut().Open(handle, id); }
  uint16_t Close(uint16_t handle) override { return SystemMidiOut().Close(handle); }
  uint16_t PrepareHeader(uint16_t handle, MidiHeader* header) override {
    return SystemMidiOut().PrepareHeader(handle, header);
  }
  uint16_t UnprepareHeader(uint16_t handle, MidiHeader* header) override {
    return SystemMidiOut().UnprepareHeader(handle, header);
  }
  // On the timer thread: no allocation (the storage is made up front).
  uint16_t LongMsg(uint16_t handle, MidiHeader* header) override {
    stampUs_ = jack_get_time();  // the same moment on JACK's clock, which the frames follow
    const uint64_t nowUs = CurrentClock().NowUs();
    if (header != nullptr && header->dueUs != 0 && header->dueUs < nowUs) {
      stampUs_ -= nowUs - header->dueUs;
    }
    if (header != nullptr && header->data != nullptr) {
      splitter_->Split(header->data, header->length, &StampingMidiOut::Message, this);
    }
    return SystemMidiOut().LongMsg(handle, header);
  }

 private:
  static constexpr size_t kMax = 4096;
  static void Message(void* self, const uint8_t* msg, size_t n) {
    auto* out = static_cast<StampingMidiOut*>(self);
    if (n != 3 || (msg[0] & 0xF0) != 0x90 || msg[2] == 0) {
      return;
    }
    const size_t at = out->count_.load(std::memory_order_relaxed);
    if (at >= kMax) {
      return;
    }
    out->notes_[at] = {msg[1], out->stampUs_};
    out->count_.store(at + 1, std::memory_order_release);
  }
  std::unique_ptr<MidiSplitter> splitter_ = std::make_unique<MidiSplitter>();
  std::vector<std::pair<uint8_t, uint64_t>> notes_ =
      std::vector<std::pair<uint8_t, uint64_t>>(kMax);
  std::atomic<size_t> count_{0};
  uint64_t stampUs_ = 0;
};

// Log lines, as the front end's sink would show them.
class LogCapture {
 public:
  LogCapture() { SetLogSink(&LogCapture::Line, this); }
  ~LogCapture() { SetLogSink(nullptr, nullptr); }
  bool Saw(const std::string& text) { return Count(text) > 0; }
  // Every line, for a failure's message.
  std::string Text() {
    DrainRealtimeLog();
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const std::string& line : lines_) {
      text += line + "\n";
    }
    return text;
  }
  int Count(const std::string& text) {
    DrainRealtimeLog();
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) {
        ++n;
      }
    }
    return n;
  }

 private:
  static void Line(void* self, LogLevel, const char* line) {
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->mutex_);
    capture->lines_.emplace_back(line);
  }
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

using test::WaitFor;

bool WaitForSongEnd(int boundMs) {
  return WaitFor([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, boundMs);
}

// The device id under which the engine lists `name`, -2 when it is not listed.
int16_t EngineDeviceId(const std::string& name) {
  int16_t count = 0;
  if (TaktorOutGetNumDevs(kClient, &count) != 0 || count <= 0) {
    return -2;
  }
  std::vector<TaktorDeviceRecord> records(static_cast<size_t>(count));
  if (TaktorOutGetDevCaps(kClient, records.data(),
                          static_cast<uint16_t>(count * sizeof(TaktorDeviceRecord))) != 0) {
    return -2;
  }
  for (const TaktorDeviceRecord& r : records) {
    if (name == r.name) {
      return r.id;
    }
  }
  return -2;
}

std::string ScaleSong() {
  test::SongBuilder song;
  song.Timebase(48).Tempo(240);
  song.Track(0).Channel(0).Events({test::Note(60, 6, 5, 100), test::Note(62, 6, 5, 90),
                                   test::ControlChange(10, 20), test::Note(64, 6, 5, 80),
                                   test::Note(65, 12, 11, 70)});
  song.Track(1).Channel(1).Events({test::Note(48, 12, 12, 64), test::Note(43, 18, 6, 64)});
  return song.WriteTemp("jack-scale");
}

// Half a second a note.
std::string LongSong(int notes = 40) {
  test::SongBuilder song;
  song.Timebase(48).Tempo(120);
  std::vector<test::Event> events;
  for (int i = 0; i < notes; ++i) {
    events.push_back(test::Note(static_cast<uint8_t>(60 + i % 12), 24, 20, 100));
  }
  song.Track(0).Channel(0).Events(events);
  return song.WriteTemp("jack-long-" + std::to_string(notes));
}

constexpr int kUnevenNotes = 150;

// Notes at uneven steps, so that they fall anywhere in a JACK period.
std::string UnevenNotesSong() {
  test::SongBuilder song;
  song.Timebase(48).Tempo(197);
  std::vector<test::Event> events;
  const uint8_t steps[] = {1, 3, 2, 5, 1, 7, 4, 1, 2, 9};
  for (int i = 0; i < kUnevenNotes; ++i) {
    events.push_back(test::Note(static_cast<uint8_t>(i % 128), steps[i % 10], 1, 100));
  }
  song.Track(0).Channel(0).Events(events);
  return song.WriteTemp("jack-uneven");
}

Messages Split(const Bytes& stream) {
  Messages out;
  auto splitter = std::make_unique<MidiSplitter>();
  splitter->Split(
      stream.data(), stream.size(),
      [](void* user, const uint8_t* msg, size_t len) {
        static_cast<Messages*>(user)->emplace_back(msg, msg + len);
      },
      &out);
  return out;
}

// Message `i` of `messages` in hex, "none" past the end.
std::string Hex(const Messages& messages, size_t i) {
  if (i >= messages.size()) {
    return "none";
  }
  std::string text;
  char byte[4];
  for (uint8_t b : messages[i]) {
    std::snprintf(byte, sizeof byte, "%02X ", b);
    text += byte;
  }
  return text.substr(0, text.size() - 1);
}

// What the engine sends for `song` from play to stop, taken from a recording device.
Messages EngineOutput(const std::string& song) {
  testing::RecordingMidiOut recording(SystemClock());
  recording.Install();
  const int32_t id = recording.AddDevice("recording");
  Messages out;
  const int16_t ports[1] = {static_cast<int16_t>(id)};
  EXPECT_EQ(TaktorOpen(kClient, 0), 0);
  EXPECT_EQ(TaktorLoad(kClient, song.c_str()), 0);
  EXPECT_EQ(TaktorPlay(kClient, ports, 1), 0);
  EXPECT_TRUE(WaitForSongEnd(20000));
  EXPECT_EQ(TaktorStop(kClient, 1), 0);
  EXPECT_EQ(TaktorClose(kClient), 0);
  return Split(recording.BytesFor(id));
}

class JackPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.Set("MIDI Ports", "ClientName", kOutClient));
    ASSERT_TRUE(server_.Start()) << "no JACK server (the install step installs one): "
                                 << server_.Error();
  }
  void TearDown() override {
    TaktorStop(kClient, 1);
    TaktorClose(kClient);
  }
  // Opens the engine and plays LongSong to the test's JackInput port, whose id goes to `ports`.
  void PlayLongSongToTheInput(int16_t ports[1]) {
    ASSERT_EQ(TaktorOpen(kClient, 0), 0);
    ports[0] = EngineDeviceId(kInClient + ":midi_in");
    ASSERT_GE(ports[0], 0);
    const std::string song = LongSong();
    ASSERT_EQ(TaktorLoad(kClient, song.c_str()), 0);
    ASSERT_EQ(TaktorPlay(kClient, ports, 1), 0);
  }

  test_env::TempConfig config_{"jack"};
  test::JackServer server_;
};

TEST_F(JackPlayback, EveryMessageArrivesInOrder) {
  const std::string song = ScaleSong();
  const Messages expected = EngineOutput(song);
  // The song itself is among what the engine sends: its notes, in order.
  Messages notes;
  for (const Bytes& m : expected) {
    if ((m[0] & 0xF0) == 0x90 && m[2] != 0) {
      notes.push_back(m);
    }
  }
  ASSERT_EQ(notes, (Messages{{0x90, 60, 100},
                             {0x91, 48, 64},
                             {0x90, 62, 90},
                             {0x90, 64, 80},
                             {0x91, 43, 64},
                             {0x90, 65, 70}}));

  JackInput input;
  ASSERT_TRUE(input.Ready());
  ASSERT_EQ(TaktorOpen(kClient, 0), 0);
  const int16_t id = EngineDeviceId(kInClient + ":midi_in");
  ASSERT_GE(id, 0) << "the JACK port is not in the device list";
  ASSERT_EQ(TaktorLoad(kClient, song.c_str()), 0);
  const int16_t ports[1] = {id};
  const int overrunsBefore = server_.Overruns();
  ASSERT_EQ(TaktorPlay(kClient, ports, 1), 0);
  ASSERT_TRUE(WaitForSongEnd(20000));
  ASSERT_EQ(TaktorStop(kClient, 1), 0);
  WaitFor([&] { return input.Count() >= expected.size(); }, 5000);
  const Messages received = input.Received();
  size_t same = 0;
  while (same < received.size() && same < expected.size() && received[same] == expected[same]) {
    ++same;
  }
  // A cycle that overran drops its events on any JACK system; only then is a gap excused.
  if (received != expected && server_.Overruns() != overrunsBefore) {
    GTEST_SKIP() << "the JACK server overran " << server_.Overruns() - overrunsBefore
                 << " times while the song played, and messages from " << same << " on are lost";
  }
  EXPECT_EQ(input.Dropped(), 0u);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_EQ(same, expected.size())
      << "the first " << same << " messages arrived as sent; then " << Hex(expected, same)
      << " was sent, " << Hex(received, same) << " arrived";
}

// Runs taktor-cli on a pseudo-terminal until it ends, calling `meanwhile` whenever it drew
// something; what it drew goes to `drawn`. The exit status, or -1 after a minute.
int RunOnTerminal(const std::vector<std::string>& args, std::string* drawn,
                  const std::function<void()>& meanwhile) {
  const std::string binary = test::CliBinary();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) {
    return -1;
  }
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  char buffer[4096];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(pid, SIGKILL);
    }
    if (poll(&fd, 1, 100) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) {
        break;  // EIO once the program has ended
      }
      drawn->append(buffer, static_cast<size_t>(n));
    }
    meanwhile();
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Some notes got through to `input`.
bool NotesArrived(const JackInput& input) {
  for (const Bytes& m : input.Received()) {
    if ((m[0] & 0xF0) == 0x90 && m[2] != 0) {
      return true;
    }
  }
  return false;
}

TEST_F(JackPlayback, UnpluggedPortEndsQuietlyAndTheNextPlayFailsToOpen) {
  LogCapture log;
  auto input = std::make_unique<JackInput>();
  ASSERT_TRUE(input->Ready());
  int16_t ports[1] = {-2};
  ASSERT_NO_FATAL_FAILURE(PlayLongSongToTheInput(ports));
  // Some notes got through, then the port goes away while the song still plays.
  ASSERT_TRUE(WaitFor([&] { return NotesArrived(*input); }, 10000));
  input->Unplug();
  const std::string gone = "JACK port " + kInClient + ":midi_in has gone";
  EXPECT_TRUE(WaitFor([&] { return log.Saw(gone); }, 5000)) << "the loss is not said";
  // The engine goes on sending into nothing for a while, and stopping still works.
  uint32_t unpluggedAt = 0;
  ASSERT_EQ(TaktorGetLong(kClient, kElapsedMs, &unpluggedAt), 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        uint32_t now = 0;
        return TaktorGetLong(kClient, kElapsedMs, &now) == 0 && now >= unpluggedAt + 1000;
      },
      10000));
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
  EXPECT_EQ(TaktorStop(kClient, 1), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  EXPECT_EQ(TaktorPlay(kClient, ports, 1), MMSYSERR_NODRIVER);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
  EXPECT_EQ(log.Count(gone), 1) << "said once:\n" << log.Text();
}

// The port's program starts anew while the song plays: its port is connected again and hears the
// rest of the song.
TEST_F(JackPlayback, APortThatComesBackIsPlayedToAgain) {
  LogCapture log;
  auto input = std::make_unique<JackInput>();
  ASSERT_TRUE(input->Ready());
  int16_t ports[1] = {-2};
  ASSERT_NO_FATAL_FAILURE(PlayLongSongToTheInput(ports));
  ASSERT_TRUE(WaitFor([&] { return NotesArrived(*input); }, 10000));
  input->Unplug();
  const std::string port = kInClient + ":midi_in";
  ASSERT_TRUE(WaitFor([&] { return log.Saw("JACK port " + port + " has gone"); }, 5000));
  input = std::make_unique<JackInput>();
  ASSERT_TRUE(input->Ready());
  EXPECT_TRUE(WaitFor([&] { return log.Saw("JACK port " + port + " is back"); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return NotesArrived(*input); }, 10000)) << "nothing arrived again";
  EXPECT_EQ(TaktorStop(kClient, 1), 0);
  EXPECT_EQ(log.Count("has gone"), 1) << log.Text();
}

// taktor-cli playing to a JACK port that goes away: one warning line names the port, and the
// play goes on to the song's end.
TEST_F(JackPlayback, TaktorCliNamesAPortThatGoesDuringPlayOnce) {
  auto input = std::make_unique<JackInput>();
  ASSERT_TRUE(input->Ready());
  const std::string port = kInClient + ":midi_in";
  test::CliChild child({"play", "--port-a", port, LongSong(12)}, {});
  ASSERT_TRUE(WaitFor([&] { return NotesArrived(*input); }, 10000));
  input->Unplug();
  const test::CliRun run = child.Wait(60000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string line =
      "taktor-cli: warning: JACK port " + port + " has gone; it stays silent from now on\n";
  const size_t at = run.err.find(line);
  EXPECT_NE(at, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("has gone", at + line.size()), std::string::npos) << run.err;

  // On a terminal the warning clears the status line first, and stands on a line of its own.
  input = std::make_unique<JackInput>();
  ASSERT_TRUE(input->Ready());
  std::string drawn;
  const int status = RunOnTerminal({"play", "--port-a", port, LongSong(12)}, &drawn, [&] {
    if (input && NotesArrived(*input)) {
      input.reset();
    }
  });
  EXPECT_EQ(status, 0) << drawn;
  EXPECT_NE(drawn.find("bar "), std::string::npos) << "no status line: " << drawn;
  EXPECT_NE(drawn.find("\r\x1b[K" + line.substr(0, line.size() - 1) + "\r\n"), std::string::npos)
      << drawn;
}

// Each note reaches the JACK port at the frame of the time it was due at, one period later, to
// 0.1 ms (for 99 in 100 of them), times taken from frames as JACK maps them in each cycle
// (jack_get_cycle_times). No note is moved to a period's boundary.
TEST_F(JackPlayback, FrameTimesFollowTheDueTimes) {
  JackFrameInput input;
  ASSERT_TRUE(input.Ready());
  StampingMidiOut stamps;
  ASSERT_EQ(TaktorOpen(kClient, 0), 0);
  const int16_t jackId = EngineDeviceId(input.PortName());
  ASSERT_GE(jackId, 0);
  const std::string song = UnevenNotesSong();
  ASSERT_EQ(TaktorLoad(kClient, song.c_str()), 0);
  const int16_t ports[1] = {jackId};
  const int overrunsBefore = server_.Overruns();
  ASSERT_EQ(TaktorPlay(kClient, ports, 1), 0);
  ASSERT_TRUE(WaitForSongEnd(30000));
  ASSERT_EQ(TaktorStop(kClient, 1), 0);
  ASSERT_EQ(TaktorClose(kClient), 0);

  const auto handed = stamps.NoteOns();
  const auto received = input.NoteOns();
  if (received.size() != handed.size() && server_.Overruns() != overrunsBefore) {
    GTEST_SKIP() << "the JACK server overran while the song played";
  }
  ASSERT_EQ(handed.size(), static_cast<size_t>(kUnevenNotes));
  ASSERT_EQ(received.size(), handed.size());
  // Written one period after it was due by the writing cycle's mapping, read by the same
  // cycle's mapping: a note's frame time lies one cycle length after its due time.
  std::vector<int64_t> off;
  std::vector<uint32_t> phase;  // where in its period each note landed
  for (size_t i = 0; i < received.size(); ++i) {
    ASSERT_EQ(received[i].key, handed[i].first) << "note " << i;
    const int64_t distance =
        static_cast<int64_t>(received[i].timeUs) - static_cast<int64_t>(handed[i].second);
    off.push_back(std::abs(distance - static_cast<int64_t>(received[i].cycleUs)));
    phase.push_back(static_cast<uint32_t>(received[i].timeUs % input.PeriodUs()));
  }
  std::sort(off.begin(), off.end());
  const int64_t atPercentile = off[off.size() * 99 / 100 - 1];
  // A server that overran (a dummy driver's cycle late on a loaded machine), or whose cycles
  // began more than the tolerance before the start it gave them, maps its cycles to times that
  // run off the clock: no placement can follow them. Both are measured, not assumed.
  const int overruns = server_.Overruns() - overrunsBefore;
  if (atPercentile > 100 && (overruns > 0 || input.MaxLeadUs() > 100)) {
    GTEST_SKIP() << "the JACK server overran " << overruns << " times while the song played; notes "
                 << "were " << atPercentile << " µs off at the 99th percentile, and a cycle began "
                 << "up to " << input.MaxLeadUs() << " µs before the time JACK gave its start";
  }
  EXPECT_LE(atPercentile, 100) << "µs off one period's latency at the 99th percentile; a cycle "
                               << "began up to " << input.MaxLeadUs()
                               << " µs before the time JACK gave its start";
  std::sort(phase.begin(), phase.end());
  EXPECT_GT(phase.back() - phase.front(), input.PeriodUs() / 2)
      << "the notes sit at one place in the period";
}

// The server dies while a song plays: the play goes on without the port, the log says why, and a
// stop returns at once; nothing waits for the dead server.
TEST_F(JackPlayback, ServerThatDiesLeavesThePlayGoingAndTheStopQuick) {
  LogCapture log;
  JackInput input;
  ASSERT_TRUE(input.Ready());
  int16_t ports[1] = {-2};
  ASSERT_NO_FATAL_FAILURE(PlayLongSongToTheInput(ports));
  ASSERT_TRUE(WaitFor([&] { return input.Count() > 3; }, 10000));
  server_.Kill();
  EXPECT_TRUE(WaitFor([&] { return log.Saw("the JACK server stopped"); }, 1000))
      << "the log does not say that the server stopped";
  EXPECT_EQ(TaktorStatus(kClient), PLAY_RUNNING);
  // The stop runs on a thread of its own, so that a hang fails the test instead of stopping it.
  auto stopped = std::make_shared<std::promise<int16_t>>();
  std::future<int16_t> result = stopped->get_future();
  std::thread([stopped] { stopped->set_value(TaktorStop(kClient, 1)); }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(1)), std::future_status::ready)
      << "the stop waits for the dead server";
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(TaktorStatus(kClient), PLAY_STOPPED);
}

// Ports of other programs come and go while the engine runs: every device keeps the id it was
// first listed under, a new port takes the next, and one that returns takes its old id back.
TEST_F(JackPlayback, DeviceIdsHoldWhilePortsComeAndGo) {
  JackPorts ports("taktor-ids-" + std::to_string(getpid()));
  ASSERT_TRUE(ports.Ready());
  const std::string first = ports.Add("first");
  const std::string second = ports.Add("second");
  const std::string third = ports.Add("third");
  ASSERT_EQ(TaktorOpen(kClient, 0), 0);
  const int16_t ids[] = {EngineDeviceId(first), EngineDeviceId(second), EngineDeviceId(third),
                         EngineDeviceId("Built-in Synth"), EngineDeviceId("MIDI Recorder")};
  for (int16_t id : ids) {
    ASSERT_GE(id, 0);
  }

  ports.Remove(first);
  ASSERT_TRUE(WaitFor([&] { return JackMidiPortNames().size() == 2; }, 5000));
  EXPECT_EQ(EngineDeviceId(second), ids[1]);
  EXPECT_EQ(EngineDeviceId(third), ids[2]);
  EXPECT_EQ(EngineDeviceId("Built-in Synth"), ids[3]);
  EXPECT_EQ(EngineDeviceId("MIDI Recorder"), ids[4]);

  const std::string fourth = ports.Add("fourth");
  ASSERT_TRUE(WaitFor([&] { return JackMidiPortNames().size() == 3; }, 5000));
  const int16_t fourthId = EngineDeviceId(fourth);
  EXPECT_GT(fourthId, *std::max_element(std::begin(ids), std::end(ids)));
  ports.Add("first");
  ASSERT_TRUE(WaitFor([&] { return JackMidiPortNames().size() == 4; }, 5000));
  EXPECT_EQ(EngineDeviceId(first), ids[0]);
  EXPECT_EQ(EngineDeviceId(fourth), fourthId);
  EXPECT_EQ(EngineDeviceId(third), ids[2]);
}

// With no setting, taktor-cli's MIDI Mapper forwards to a JACK port flagged physical, never to a
// program's input listed before it (a monitor that only listens).
TEST_F(JackPlayback, TaktorCliMapperPrefersAPhysicalPortToAProgramsInput) {
  JackPorts ports("taktor-map-" + std::to_string(getpid()));
  ASSERT_TRUE(ports.Ready());
  ports.Add("monitor");
  const std::string physical = ports.Add("playback", true);
  const test::CliRun run = test::RunCli({"devices"}, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("MIDI Mapper forwards to: " + physical + "\n"), std::string::npos)
      << run.out;
}

// With ports of other programs there from the start, `devices` lists the program's own devices
// first, under the ids they have on every machine, then the system's ports, all in id order;
// the S-MPU's ports by the ids --port-a takes for them.
TEST_F(JackPlayback, TaktorCliDevicesKeepTheProgramsOwnIdsFixed) {
  JackPorts ports("taktor-list-" + std::to_string(getpid()));
  ASSERT_TRUE(ports.Ready());
  const std::string first = ports.Add("first");
  const std::string second = ports.Add("second");
  ASSERT_TRUE(WaitFor([&] { return JackMidiPortNames().size() == 2; }, 5000));
  const test::CliRun run = test::RunCli({"devices"}, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::pair<long, std::string>> lines;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line) && !line.empty();) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    lines.push_back({std::stol(line.substr(0, tab), nullptr, 0), line.substr(tab + 1)});
  }
  const std::vector<std::pair<long, std::string>> own = {
      {-1, "MIDI Mapper"}, {0, "Built-in Synth"}, {1, "MIDI Recorder"}};
  ASSERT_GE(lines.size(), own.size() + 2) << run.out;
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_EQ(lines[i], own[i]) << run.out;
  }
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << run.out;
  for (const std::string& port : {first, second}) {
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const auto& line) { return line.second == port; });
    ASSERT_NE(at, lines.end()) << port << " in " << run.out;
    EXPECT_GT(at->first, 1) << port;
  }
  const auto smpu = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
    return line.second == "S-MPU MIDI Out A Port";
  });
  if (smpu != lines.end()) {
    EXPECT_NE(run.out.find("0x1000\tS-MPU MIDI Out A Port\n0x1001\tS-MPU MIDI Out B Port\n"),
              std::string::npos)
        << run.out;
  }
  EXPECT_NE(run.out.find("the others follow the system's port order"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("by its name (--port-a \"NAME\")"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace taktor::platform
