// The recording MIDI devices: handles, opening rules, recorded bytes and the scripted answers.
#include "platform/testing/recording_midi_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/manual_time.h"

namespace taktor::platform::testing {
namespace {

// Exercises a MIDI output that keeps what is sent to it in memory, on a clock the test moves by
// hand. The fixture adds two devices, ids 0 and 1. OpenOrFail turns an id into a handle, and Send
// passes bytes through prepare, LongMsg and unprepare with that handle. The tests then read back
// the recorded messages, the bytes per device and the call counts. Others set up refusals in
// advance and check that these are given and then run out or are cleared.
class RecordingMidiOutTest : public ::testing::Test {
 protected:
  RecordingMidiOutTest() : out_(time_) {
    out_.AddDevice("Port One");
    out_.AddDevice("Port Two");
  }

  // Uses EXPECT because ASSERT macros return without a value and do not compile in a function that
  // returns one. After a failure the caller gets whatever Open left in `handle`, which starts as
  // 0.
  uint16_t OpenOrFail(int32_t id) {
    uint16_t handle = 0;
    EXPECT_EQ(out_.Open(&handle, id), MIDI_OK) << "device " << id;
    return handle;
  }

  // The whole prepare / send / unprepare sequence; returns the LongMsg answer.
  uint16_t Send(uint16_t handle, std::vector<uint8_t> bytes) {
    MidiHeader header;
    // The header only points at the bytes. They live in the by-value parameter, which lasts until
    // after UnprepareHeader.
    header.data = bytes.data();
    header.length = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(out_.PrepareHeader(handle, &header), MIDI_OK);
    EXPECT_NE(header.flags & kHeaderPrepared, 0u);
    const uint16_t result = out_.LongMsg(handle, &header);
    EXPECT_EQ(out_.UnprepareHeader(handle, &header), MIDI_OK);
    return result;
  }

  // Declared before out_, which takes it in its constructor. Times in the recorded messages start
  // at 5000.
  ManualTime time_{5000};
  RecordingMidiOut out_;
};

TEST_F(RecordingMidiOutTest, HandlesAreNonzeroAndLeadBackToTheirDevices) {
  out_.SetMapper("Mapper");
  const uint16_t mapper = OpenOrFail(kMidiMapperId);
  const uint16_t zero = OpenOrFail(0);
  const uint16_t one = OpenOrFail(1);
  EXPECT_NE(mapper, 0);
  EXPECT_NE(zero, 0);
  EXPECT_NE(one, 0);
  EXPECT_NE(mapper, zero);
  EXPECT_NE(zero, one);

  EXPECT_EQ(Send(one, {0x90, 0x3C, 0x40}), MIDI_OK);
  // The message after this one has to carry 5007, the first one 5000.
  time_.Advance(7);
  EXPECT_EQ(Send(zero, {0xB0, 0x07, 0x64}), MIDI_OK);
  EXPECT_EQ(Send(mapper, {0xF0, 0x41, 0xF7}), MIDI_OK);
  EXPECT_EQ(Send(one, {0x80, 0x3C, 0x40}), MIDI_OK);

  const auto messages = out_.Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].deviceId, 1);
  EXPECT_EQ(messages[0].timeMs, 5000u);
  EXPECT_EQ(messages[1].deviceId, 0);
  EXPECT_EQ(messages[1].timeMs, 5007u);
  EXPECT_EQ(messages[2].deviceId, kMidiMapperId);
  // Joins both messages sent to device 1, in order, although two others were sent in between.
  EXPECT_EQ(out_.BytesFor(1), (std::vector<uint8_t>{0x90, 0x3C, 0x40, 0x80, 0x3C, 0x40}));
  EXPECT_EQ(out_.BytesFor(kMidiMapperId), (std::vector<uint8_t>{0xF0, 0x41, 0xF7}));
  EXPECT_EQ(out_.LongMsgCalls(), 4);
  out_.ClearMessages();
  EXPECT_TRUE(out_.Messages().empty());
}

TEST_F(RecordingMidiOutTest, OpenCloseRules) {
  uint16_t handle = 0;
  // With two devices the valid ids are 0 and 1, so 2 is the first one too high.
  EXPECT_EQ(out_.Open(&handle, 2), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(out_.Open(&handle, -2), MMSYSERR_BADDEVICEID);

  const uint16_t first = OpenOrFail(1);
  EXPECT_TRUE(out_.IsOpen(1));
  EXPECT_FALSE(out_.IsOpen(0));
  uint16_t again = 0;
  EXPECT_EQ(out_.Open(&again, 1), MMSYSERR_ALLOCATED) << "one open at a time";
  EXPECT_EQ(out_.Close(first), MIDI_OK);
  EXPECT_EQ(out_.Close(first), MMSYSERR_INVALHANDLE) << "already closed";
  EXPECT_EQ(out_.Close(0), MMSYSERR_INVALHANDLE);
  EXPECT_FALSE(out_.IsOpen(1));
  OpenOrFail(1);
  // Two and not three: the refused second open is not counted.
  EXPECT_EQ(out_.OpenCount(1), 2);
  EXPECT_EQ(out_.CloseCount(1), 1);

  out_.FailOpen(0, MMSYSERR_NOMEM);
  EXPECT_EQ(out_.Open(&handle, 0), MMSYSERR_NOMEM);
  EXPECT_EQ(out_.Open(&handle, 0), MMSYSERR_NOMEM) << "every open fails until cleared";
  EXPECT_EQ(out_.OpenCount(0), 0);
  // A zero result clears the scripted failure.
  out_.FailOpen(0, 0);
  OpenOrFail(0);
}

TEST_F(RecordingMidiOutTest, ClosedOrUnpreparedOutputIsRefused) {
  const uint16_t handle = OpenOrFail(0);
  std::vector<uint8_t> bytes{0x90, 0x40, 0x7F};
  MidiHeader header;
  header.data = bytes.data();
  header.length = 3;
  EXPECT_EQ(out_.LongMsg(handle, &header), MIDIERR_UNPREPARED);
  ASSERT_EQ(out_.Close(handle), MIDI_OK);
  EXPECT_EQ(out_.PrepareHeader(handle, &header), MMSYSERR_INVALHANDLE);
  // The header was never prepared, yet the answer is the bad handle: a closed handle takes
  // precedence over the header's state.
  EXPECT_EQ(out_.LongMsg(handle, &header), MMSYSERR_INVALHANDLE);
  EXPECT_TRUE(out_.Messages().empty());
}

TEST_F(RecordingMidiOutTest, NotReadyAndStillPlayingAnswersAreCountedDown) {
  const uint16_t handle = OpenOrFail(0);
  std::vector<uint8_t> bytes{0xC0, 0x05};
  MidiHeader header;
  header.data = bytes.data();
  header.length = 2;
  ASSERT_EQ(out_.PrepareHeader(handle, &header), MIDI_OK);

  // Two refusals, then the third call goes through with the same header, which needs no new
  // preparation. LongMsgCalls counts all three, Messages only the last.
  out_.SetNotReady(2);
  EXPECT_EQ(out_.LongMsg(handle, &header), MIDIERR_NOTREADY);
  EXPECT_EQ(out_.LongMsg(handle, &header), MIDIERR_NOTREADY);
  EXPECT_EQ(out_.LongMsg(handle, &header), MIDI_OK);
  EXPECT_EQ(out_.LongMsgCalls(), 3);
  EXPECT_EQ(out_.Messages().size(), 1u) << "refused sends are not recorded";

  out_.SetStillPlaying(1);
  EXPECT_EQ(out_.UnprepareHeader(handle, &header), MIDIERR_STILLPLAYING);
  // An unprepare that was refused leaves the flag set, so the caller can simply try again.
  EXPECT_NE(header.flags & kHeaderPrepared, 0u);
  EXPECT_EQ(out_.UnprepareHeader(handle, &header), MIDI_OK);
  EXPECT_EQ(header.flags & kHeaderPrepared, 0u);
}

TEST_F(RecordingMidiOutTest, CapabilitiesCarryTheNamesCutTo31Characters) {
  const std::string longName(40, 'x');
  const int32_t id = out_.AddDevice(longName);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(out_.NumDevs(), 3);

  MidiOutCaps caps;
  ASSERT_EQ(out_.GetDevCaps(1, &caps), MIDI_OK);
  EXPECT_STREQ(caps.productName, "Port Two");
  ASSERT_EQ(out_.GetDevCaps(id, &caps), MIDI_OK);
  // The 40 characters are cut so that the closing NUL still fits into the array.
  EXPECT_EQ(std::string(caps.productName), longName.substr(0, kProductNameSize - 1));
  EXPECT_EQ(out_.GetDevCaps(3, &caps), MMSYSERR_BADDEVICEID);

  EXPECT_EQ(out_.GetDevCaps(kMidiMapperId, &caps), MMSYSERR_BADDEVICEID) << "no mapper yet";
  out_.SetMapper("Microsoft MIDI Mapper");
  ASSERT_EQ(out_.GetDevCaps(kMidiMapperId, &caps), MIDI_OK);
  EXPECT_STREQ(caps.productName, "Microsoft MIDI Mapper");
  out_.RemoveMapper();
  EXPECT_EQ(out_.GetDevCaps(kMidiMapperId, &caps), MMSYSERR_BADDEVICEID);
}

TEST_F(RecordingMidiOutTest, InstallReplacesTheSystemsDevicesUntilDestroyed) {
  {
    RecordingMidiOut installed(time_);
    installed.Install();
    EXPECT_EQ(&CurrentMidiOut(), static_cast<MidiOutSystem*>(&installed));
  }
  // The inner block has ended, and the destructor has to have put the system's devices back.
  EXPECT_EQ(&CurrentMidiOut(), &SystemMidiOut());
}

}  // namespace
}  // namespace taktor::platform::testing
