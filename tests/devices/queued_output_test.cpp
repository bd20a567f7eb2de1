// The handle layer's hand-off: blocks queued by one thread reach the device from the delivery
// thread, split into messages, every byte once and in order; a full ring answers "not ready";
// a close delivers what is queued before the device's session closes.
#include "platform/midi/handles/queued_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi_out.h"
#include "tests/devices/device_test_env.h"
#include "tests/devices/logging_session.h"
#include "tools/smf_reader/smf_reader.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using test_env::LoggingSession;
using test_env::SessionLog;

// A stream of channel messages (with running status wherever the status repeats) and now and
// then an exclusive; `messages` gets each message as a device should receive it.
Bytes MakeStream(int count, std::vector<Bytes>* messages) {
  Bytes stream;
  uint8_t running = 0;
  for (int i = 0; i < count; ++i) {
    Bytes m;
    if (i % 97 == 50) {
      m = {0xF0, 0x41, 0x10};
      for (int j = 0; j < 3 + i % 150; ++j) {
        m.push_back(static_cast<uint8_t>((i + j) & 0x7F));
      }
      m.push_back(0xF7);
      running = 0;
    } else {
      // Runs of a few messages on one status, so that running status is used.
      const uint8_t status = static_cast<uint8_t>((i / 4 % 2 ? 0x90 : 0xB0) | (i / 8 % 16));
      m = {status, static_cast<uint8_t>(i * 7 & 0x7F), static_cast<uint8_t>(1 + i % 126)};
    }
    const bool useRunning = m[0] < 0xF0 && m[0] == running;
    stream.insert(stream.end(), m.begin() + (useRunning ? 1 : 0), m.end());
    if (m[0] < 0xF0) {
      running = m[0];
    }
    messages->push_back(m);
  }
  return stream;
}

// Cuts `stream` into blocks of varying length, so that messages span blocks.
std::vector<Bytes> Blocks(const Bytes& stream) {
  std::vector<Bytes> blocks;
  for (size_t at = 0, k = 0; at < stream.size(); ++k) {
    const size_t n = std::min(stream.size() - at, 1 + (k * 37) % 113);
    blocks.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                        stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return blocks;
}

std::vector<Bytes> Messages(const std::vector<SessionLog::Entry>& entries) {
  std::vector<Bytes> out;
  for (const auto& e : entries) {
    if (!e.message.empty()) {
      out.push_back(e.message);
    }
  }
  return out;
}

TEST(QueuedOutput, AFullRingAnswersNotReadyUntilTheDeviceTakesItsBytes) {
  auto log = std::make_shared<SessionLog>();
  log->gateOpen = false;
  QueuedOutput output(std::make_unique<LoggingSession>(log), 64);
  std::vector<Bytes> expected;
  const std::vector<Bytes> blocks = Blocks(MakeStream(40, &expected));

  const Bytes first = {0xC0, 0x05};
  expected.insert(expected.begin(), first);
  ASSERT_EQ(output.Queue(first.data(), static_cast<uint32_t>(first.size()), 1), MIDI_OK);
  log->AwaitSends(1);  // the delivery thread holds the first block at the device
  uint16_t result = MIDI_OK;
  size_t next = 0;
  for (; next < blocks.size(); ++next) {
    result = output.Queue(blocks[next].data(), static_cast<uint32_t>(blocks[next].size()), 1);
    if (result != MIDI_OK) {
      break;
    }
  }
  ASSERT_EQ(result, MIDIERR_NOTREADY) << "64 bytes of ring took every block";

  // A block the ring could never hold is an error at once, not "not ready" for ever.
  const Bytes tooLong(64, 0x40);
  EXPECT_EQ(output.Queue(tooLong.data(), static_cast<uint32_t>(tooLong.size()), 1), MMSYSERR_ERROR);

  log->OpenGate();
  // Retried as the engine retries a busy device; the refused block was not half taken.
  for (; next < blocks.size(); ++next) {
    while (output.Queue(blocks[next].data(), static_cast<uint32_t>(blocks[next].size()), 1) ==
           MIDIERR_NOTREADY) {
      std::this_thread::yield();
    }
  }
  output.Close();
  EXPECT_EQ(Messages(log->Entries()), expected);
}

TEST(QueuedOutput, CloseDeliversWhatIsQueuedThenClosesTheSession) {
  auto log = std::make_shared<SessionLog>();
  log->gateOpen = false;
  QueuedOutput output(std::make_unique<LoggingSession>(log));
  std::vector<Bytes> expected;
  const std::vector<Bytes> blocks = Blocks(MakeStream(3000, &expected));
  std::vector<uint32_t> stampOfMessage;
  for (size_t k = 0; k < blocks.size(); ++k) {
    ASSERT_EQ(output.Queue(blocks[k].data(), static_cast<uint32_t>(blocks[k].size()),
                           static_cast<uint32_t>(5000 + k)),
              MIDI_OK);
  }
  log->AwaitSends(1);
  // The device is held while nearly everything is still queued; Close has to deliver it.
  std::thread opener([&] { log->OpenGate(); });
  output.Close();
  opener.join();

  const std::vector<SessionLog::Entry> entries = log->Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_TRUE(entries.back().message.empty()) << "the session closed before its last message";
  EXPECT_EQ(Messages(entries), expected);
  // Each message carries the stamp of the block it ended in; stamps never go back.
  for (size_t i = 1; i < entries.size() - 1; ++i) {
    ASSERT_GE(entries[i].stampUs, entries[i - 1].stampUs);
    ASSERT_LT(entries[i].stampUs, 5000 + blocks.size());
    EXPECT_NE(entries[i].thread, std::this_thread::get_id()) << "sent on the queuing thread";
  }
}

// A session that takes batches is not woken for every block: the delivery thread sleeps its
// batch time (an hour here) unless the ring fills past half, and a close delivers the rest.
TEST(QueuedOutput, ABatchingSessionWakesAtHalfARingAndAtClose) {
  auto log = std::make_shared<SessionLog>();
  log->batchMs = 3600 * 1000;
  QueuedOutput output(std::make_unique<LoggingSession>(log), 256);
  std::vector<Bytes> expected;
  const std::vector<Bytes> blocks = Blocks(MakeStream(200, &expected));
  size_t queued = 0;
  size_t bytes = 0;
  for (; queued < blocks.size() && bytes <= 128; ++queued) {
    ASSERT_EQ(output.Queue(blocks[queued].data(), static_cast<uint32_t>(blocks[queued].size()), 1),
              MIDI_OK);
    bytes += blocks[queued].size() + MessageRing::kRecordOverhead;
  }
  {
    std::unique_lock<std::mutex> lock(log->mutex);
    EXPECT_TRUE(log->changed.wait_for(lock, std::chrono::seconds(20), [&] {
      return log->sendsBegun > 0;
    })) << "a ring past half full did not wake the delivery";
  }
  for (; queued < blocks.size(); ++queued) {
    while (output.Queue(blocks[queued].data(), static_cast<uint32_t>(blocks[queued].size()), 1) ==
           MIDIERR_NOTREADY) {
      std::this_thread::yield();
    }
  }
  output.Close();
  EXPECT_EQ(Messages(log->Entries()), expected);
}

// Through the system's handles: one thread plays into the MIDI Recorder while another lists
// the devices over and over, and a third closes the handle once the player is done.
TEST(QueuedOutputSystem, EveryByteArrivesOnceInOrderWhileTheListIsRebuilt) {
  test_env::TempConfig config("handoff");
  const std::string file = config.Path("handoff.mid");
  ASSERT_TRUE(config.Set("MIDI Recorder", "File", file));
  MidiOutSystem& system = SystemMidiOut();
  int32_t id = -1;
  for (uint16_t i = 0, n = system.NumDevs(); i < n; ++i) {
    MidiOutCaps caps;
    if (system.GetDevCaps(i, &caps) == MIDI_OK &&
        std::string(caps.productName) == "MIDI Recorder") {
      id = i;
    }
  }
  ASSERT_GE(id, 0);
  uint16_t handle = 0;
  ASSERT_EQ(system.Open(&handle, id), MIDI_OK);

  std::vector<Bytes> expected;
  const std::vector<Bytes> blocks = Blocks(MakeStream(4000, &expected));
  std::atomic<bool> playing{true};
  std::atomic<int> failures{0};
  std::thread player([&] {
    MidiHeader header;
    for (const Bytes& block : blocks) {
      header.data = block.data();
      header.length = static_cast<uint32_t>(block.size());
      if (system.PrepareHeader(handle, &header) != MIDI_OK) {
        ++failures;
      }
      uint16_t r;
      while ((r = system.LongMsg(handle, &header)) == MIDIERR_NOTREADY) {
        std::this_thread::yield();
      }
      if (r != MIDI_OK) {
        ++failures;
      }
      if (system.UnprepareHeader(handle, &header) != MIDI_OK) {
        ++failures;
      }
    }
    playing.store(false);
  });
  std::thread lister([&] {
    while (playing.load()) {
      MidiOutCaps caps;
      const uint16_t n = system.NumDevs();
      for (uint16_t i = 0; i < n; ++i) {
        system.GetDevCaps(i, &caps);
      }
    }
  });
  uint16_t closed = MMSYSERR_ERROR;
  std::thread closer([&] {
    player.join();
    closed = system.Close(handle);
  });
  closer.join();
  lister.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_EQ(closed, MIDI_OK);

  test::SmfFile smf;
  std::string error;
  ASSERT_TRUE(test::ReadSmfFile(file, &smf, &error)) << error;
  ASSERT_EQ(smf.tracks.size(), 2u);
  std::vector<Bytes> recorded;
  for (const auto& e : smf.tracks[1]) {
    if (!e.meta) {
      recorded.push_back(e.message);
    }
  }
  EXPECT_EQ(recorded, expected);
}

}  // namespace
}  // namespace taktor::platform
