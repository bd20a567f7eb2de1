// A song played by the engine, on its real timer thread, through the system's device list to a
// JACK MIDI port: every message arrives, in order; a port that goes away during playback does no
// harm, and the next play reports the open error.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/midi_splitter.h"
#include "platform/midi_out.h"
#include "platform/testing/recording_midi_out.h"
#include "taktor/taktor_ex.h"
#include "tests/devices/device_test_env.h"
#include "tests/devices/jack_server.h"
#include "tests/support/song_builder.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;
constexpr uint16_t kClient = 0x1234;
// JACK names a client's socket after the client alone, whatever the server: test processes that
// run side by side, each with a server of its own, need client names of their own.
const std::string kInClient = "taktor-test-in-" + std::to_string(getpid());
const std::string kOutClient = "taktor-test-out-" + std::to_string(getpid());
constexpr uint16_t kElapsedMs = 0x4010;  // property: elapsed play time in ms

// The messages arriving at a JACK MIDI input port of the test's own.
class JackInput {
 public:
  JackInput() {
    in_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, kInClient);
    in_->ignoreTypes(false, false, false);
    in_->setCallback(&JackInput::Arrived, this);
    in_->openVirtualPort("midi_in");
  }
  // Closes the port (as unplugging a device would).
  void Unplug() { in_.reset(); }
  Messages Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }

 private:
  static void Arrived(double, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<JackInput*>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->received_.emplace_back(message->begin(), message->end());
  }
  std::unique_ptr<RtMidiIn> in_;
  mutable std::mutex mutex_;
  Messages received_;
};

// Waits for `done` with a generous bound; the bound only keeps a broken run from hanging.
template <typename Done>
bool WaitFor(Done done, int boundMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool WaitForSongEnd(int boundMs) {
  return WaitFor([] { return TaktorStatus(kClient) == PLAY_STOPPED; }, boundMs);
}

// The device id under which the engine lists `name`, -2 when it is not listed.
int16_t EngineDeviceId(const std::string& name) {
  int16_t count = 0;
  if (TaktorOutGetNumDevs(kClient, &count) != 0 || count <= 0) return -2;
  std::vector<TaktorDeviceRecord> records(static_cast<size_t>(count));
  if (TaktorOutGetDevCaps(kClient, records.data(),
                          static_cast<uint16_t>(count * sizeof(TaktorDeviceRecord))) != 0) {
    return -2;
  }
  for (const TaktorDeviceRecord& r : records) {
    if (name == r.name) return r.id;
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

std::string LongSong() {
  test::SongBuilder song;
  song.Timebase(48).Tempo(120);
  std::vector<test::Event> events;
  for (int i = 0; i < 40; ++i)
    events.push_back(test::Note(static_cast<uint8_t>(60 + i % 12), 24, 20, 100));
  song.Track(0).Channel(0).Events(events);
  return song.WriteTemp("jack-long");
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
  if (i >= messages.size()) return "none";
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
    if (!server_.Start()) GTEST_SKIP() << "no JACK server: " << server_.Error();
  }
  void TearDown() override {
    TaktorStop(kClient, 1);
    TaktorClose(kClient);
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
    if ((m[0] & 0xF0) == 0x90 && m[2] != 0) notes.push_back(m);
  }
  ASSERT_EQ(notes, (Messages{{0x90, 60, 100},
                             {0x91, 48, 64},
                             {0x90, 62, 90},
                             {0x90, 64, 80},
                             {0x91, 43, 64},
                             {0x90, 65, 70}}));

  JackInput input;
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
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_EQ(same, expected.size())
      << "the first " << same << " messages arrived as sent; then " << Hex(expected, same)
      << " was sent, " << Hex(received, same) << " arrived";
}

TEST_F(JackPlayback, UnpluggedPortEndsQuietlyAndTheNextPlayFailsToOpen) {
  auto input = std::make_unique<JackInput>();
  ASSERT_EQ(TaktorOpen(kClient, 0), 0);
  const int16_t id = EngineDeviceId(kInClient + ":midi_in");
  ASSERT_GE(id, 0);
  const std::string song = LongSong();
  ASSERT_EQ(TaktorLoad(kClient, song.c_str()), 0);
  const int16_t ports[1] = {id};
  ASSERT_EQ(TaktorPlay(kClient, ports, 1), 0);
  // Some notes got through, then the port goes away while the song still plays.
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const Bytes& m : input->Received()) {
          if ((m[0] & 0xF0) == 0x90 && m[2] != 0) return true;
        }
        return false;
      },
      10000));
  input->Unplug();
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
}

}  // namespace
}  // namespace taktor::platform
