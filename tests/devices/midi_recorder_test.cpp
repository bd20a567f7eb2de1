// The MIDI Recorder: the hand-over times of the messages to 50 µs, a file that is complete after
// every close, and recordings that continue across opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/midi/recorder/midi_recorder_device.h"
#include "platform/midi_out.h"
#include "platform/output_file_errors.h"
#include "platform/testing/manual_time.h"
#include "tests/devices/device_test_env.h"
#include "tests/support/log_capture.h"
#include "tools/smf_reader/smf_reader.h"

namespace taktor::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using test_env::ScopedEnv;
using test_env::TempConfig;

// Tests play messages into the recorder through MIDI output handles while a hand-moved clock sets
// the time of each hand-over. After a close they parse the file on disk, turn ticks back into
// microseconds and compare the resulting list of time and message pairs with the expected one. The
// clock and the file setting must be in place before the first open. The last test goes to the
// device directly, because it is about which file gets chosen when none is named.
struct Timed {
  uint64_t us;
  Bytes message;
  bool operator==(const Timed&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it when a comparison fails. Each
// byte is widened to int so that it prints as a number rather than a character, and decimal is
// restored after it for the next time printed.
void PrintTo(const Timed& t, std::ostream* os) {
  *os << t.us << "us:";
  for (uint8_t b : t.message) {
    *os << ' ' << std::hex << int{b} << std::dec;
  }
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    time_.Install();
    ASSERT_TRUE(config_.Set("MIDI Recorder", "File", file_));
    MidiOutSystem& system = SystemMidiOut();
    const uint16_t n = system.NumDevs();
    // Devices are found by product name, as their position in the list is not fixed here. `id_`
    // stays -1 if none matches, which the check after the loop turns into a fatal failure.
    for (uint16_t id = 0; id < n; ++id) {
      MidiOutCaps caps;
      if (system.GetDevCaps(id, &caps) == MIDI_OK &&
          std::string(caps.productName) == "MIDI Recorder") {
        id_ = id;
      }
    }
    ASSERT_GE(id_, 0) << "no MIDI Recorder in the device list";
  }

  uint16_t Open() {
    uint16_t handle = 0;
    EXPECT_EQ(SystemMidiOut().Open(&handle, id_), MIDI_OK);
    return handle;
  }
  // The header and the bytes belong to the caller, so the header is unprepared before either goes
  // out of scope. A failed ASSERT leaves only this helper; the calling test goes on.
  void Send(uint16_t handle, const Bytes& bytes) {
    MidiHeader header;
    header.data = bytes.data();
    header.length = static_cast<uint32_t>(bytes.size());
    ASSERT_EQ(SystemMidiOut().PrepareHeader(handle, &header), MIDI_OK);
    ASSERT_EQ(SystemMidiOut().LongMsg(handle, &header), MIDI_OK);
    ASSERT_EQ(SystemMidiOut().UnprepareHeader(handle, &header), MIDI_OK);
  }
  // The file's messages with their times in µs, worked out from the file's own tempo and
  // division.
  std::vector<Timed> Recorded() {
    test::SmfFile smf;
    std::string error;
    EXPECT_TRUE(test::ReadSmfFile(file_, &smf, &error)) << error;
    std::vector<Timed> out;
    // Bit 15 of the division marks SMPTE time, where ticks do not depend on the tempo and the sum
    // below would be wrong. Returning here also protects the access to `tracks[1]`.
    if (smf.tracks.size() != 2 || smf.division == 0 || (smf.division & 0x8000)) {
      ADD_FAILURE() << "expected two tracks at a metrical division";
      return out;
    }
    const uint64_t usPerQuarter = test::FirstTempo(smf);
    for (const auto& e : smf.tracks[1]) {
      if (e.meta) {
        continue;
      }
      // With a tempo of 500000 µs per quarter and a division of 10000, for example, tick 5000
      // gives 250000 µs. The remainder check below ensures that the integer division has not
      // hidden a fraction.
      const uint64_t us = e.tick * usPerQuarter / smf.division;
      EXPECT_EQ(e.tick * usPerQuarter % smf.division, 0u) << "tick " << e.tick;
      out.push_back({us, e.message});
    }
    return out;
  }

  testing::ManualTime time_{5000};
  ScopedEnv noFileFromTheEnvironment_{"TAKTOR_RECORD_OUT", nullptr};
  TempConfig config_{"recorder"};
  // Initialised from `config_`, so it has to be declared after it.
  const std::string file_ = config_.Path("record.mid");
  int32_t id_ = -1;
};

TEST_F(RecorderTest, TimesAreMillisecondsOfTheClockAndOpensAppend) {
  const Bytes gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  uint16_t h = Open();
  // Two notes in one buffer, the second by running status. They must come back as two messages at
  // the same time, each with its own 0x90.
  Send(h, {0x90, 0x3C, 0x40, 0x3E, 0x40});
  time_.Advance(250);
  Send(h, {0x80, 0x3C, 0x40});
  time_.Advance(1);
  Send(h, {0x80, 0x3E, 0x40});
  ASSERT_EQ(SystemMidiOut().Close(h), MIDI_OK);

  const std::vector<Timed> first = {{0, {0x90, 0x3C, 0x40}},
                                    {0, {0x90, 0x3E, 0x40}},
                                    {250000, {0x80, 0x3C, 0x40}},
                                    {251000, {0x80, 0x3E, 0x40}}};
  EXPECT_EQ(Recorded(), first);

  // Time while closed does not count; the second song follows where the first ended.
  time_.Advance(3000);
  // The first recording ended at 251 ms, so the exclusive sent 100 ms after this open is due at
  // 351000 µs, and the reset 1234 ms later at 1585000 µs. The 3000 ms spent closed appear in
  // neither.
  h = Open();
  time_.Advance(100);
  Send(h, gsReset);
  time_.Advance(1234);
  // A lone 0xFF is a System Reset on the wire but starts a meta event in a MIDI file. It has to
  // read back as a message, since `Recorded` skips meta events.
  Send(h, {0xFF});
  ASSERT_EQ(SystemMidiOut().Close(h), MIDI_OK);

  std::vector<Timed> both = first;
  both.push_back({351000, gsReset});
  both.push_back({1585000, {0xFF}});
  EXPECT_EQ(Recorded(), both);
}

TEST_F(RecorderTest, TwoHandlesShareOneRecordingUntilTheLastCloses) {
  const uint16_t a = Open();
  // Time runs from the first open: the second handle opens at 10 ms, yet the message sent then is
  // expected at 10000 µs, not 0.
  time_.Advance(10);
  const uint16_t b = Open();
  EXPECT_NE(a, b);
  Send(a, {0xC0, 0x01});
  time_.Advance(5);
  Send(b, {0xC1, 0x02});
  ASSERT_EQ(SystemMidiOut().Close(a), MIDI_OK);
  time_.Advance(5);
  Send(b, {0xC2, 0x03});
  ASSERT_EQ(SystemMidiOut().Close(b), MIDI_OK);
  EXPECT_EQ(Recorded(), (std::vector<Timed>{
                            {10000, {0xC0, 0x01}}, {15000, {0xC1, 0x02}}, {20000, {0xC2, 0x03}}}));
}

// A clock finer than the manual one's milliseconds: the recorder keeps the hand-over times to
// its tick of 50 µs, the nearest tick for a time between two.
class FineTime : public testing::ManualTime {
 public:
  using ManualTime::ManualTime;
  // `extraUs` is added to the current time on each reading and does not build up; setting it
  // replaces the previous offset.
  uint64_t NowUs() override { return ManualTime::NowUs() + extraUs; }
  uint64_t extraUs = 0;
};

TEST_F(RecorderTest, SubMillisecondTimesAreKept) {
  FineTime fine{5000};
  fine.Install();
  const uint16_t h = Open();
  struct Step {
    uint32_t advanceMs;
    uint64_t extraUs;
    uint64_t recordedUs;
  };
  // Advances add up while the extra is replaced, so the third and fourth sends happen at 1374 and
  // 1376 µs. The midpoint between ticks is 1375, so one goes down to 1350 and the other up to
  // 1400.
  const Step steps[] = {
      {0, 100, 100}, {1, 350, 1350}, {0, 374, 1350}, {0, 376, 1400}, {2, 0, 3000}};
  std::vector<Timed> expected;
  uint8_t key = 0x30;
  for (const Step& s : steps) {
    fine.Advance(s.advanceMs);
    fine.extraUs = s.extraUs;
    Send(h, {0x90, key, 0x40});
    expected.push_back({s.recordedUs, {0x90, key++, 0x40}});
  }
  ASSERT_EQ(SystemMidiOut().Close(h), MIDI_OK);
  EXPECT_EQ(Recorded(), expected);
}

// A file that cannot be written is reported with its path and the reason: at the open, before
// anything plays, and at the final write of a close.
TEST_F(RecorderTest, WriteFailuresAreReportedWithThePathAndTheReason) {
  // Empties the list of errors that earlier tests may have left, so that the exact comparisons
  // below see only this test's own.
  TakeOutputFileErrors();
  const std::string missing = config_.Path("no/such/folder/x.mid");
  // `/dev/full` can be opened but fails on writing, so an open that only created the file would
  // not notice it. The second path already fails for want of its folder.
  for (const std::string& path : {std::string("/dev/full"), missing}) {
    ASSERT_TRUE(config_.Set("MIDI Recorder", "File", path));
    uint16_t handle = 0;
    EXPECT_NE(SystemMidiOut().Open(&handle, id_), MIDI_OK);
  }
  EXPECT_EQ(
      TakeOutputFileErrors(),
      (std::vector<std::string>{"MIDI Recorder: /dev/full: No space left on device",
                                "MIDI Recorder: " + missing + ": No such file or directory"}));

  const std::string folder = config_.Path("goes");
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(config_.Set("MIDI Recorder", "File", folder + "/x.mid"));
  const uint16_t h = Open();
  Send(h, {0x90, 0x3C, 0x40});
  // The folder exists at the open and is gone by the close, so only the final write can fail. The
  // close still returns MIDI_OK; the failure shows up in the error list alone.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(SystemMidiOut().Close(h), MIDI_OK);
  EXPECT_EQ(TakeOutputFileErrors(), std::vector<std::string>{"MIDI Recorder: " + folder +
                                                             "/x.mid: No such file or directory"});
}

}  // namespace
}  // namespace taktor::platform

namespace taktor::platform {
namespace {

// Without a file named in the settings the recorder writes a new, time-stamped file: in the
// current folder, or in the music folder when the current one is /; never over a file that is
// there, and it says where once.
TEST(RecorderFreshFile, ANewFileNamedAfterTheTimeNeverAnOldOne) {
  testing::ManualTime time{5000};
  ScopedEnv noFile{"TAKTOR_RECORD_OUT", nullptr};
  TempConfig config{"recorder-fresh"};
  const std::filesystem::path root = config.Path("places");
  const std::filesystem::path work = root / "work";
  const std::filesystem::path music = root / "xdg-music";
  const std::filesystem::path home = root / "home";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(home);
  // The current folder belongs to the whole process, so it is kept here and put back after each
  // case's recording.
  const std::filesystem::path before = std::filesystem::current_path();
  struct Case {
    const char* name;
    std::filesystem::path cwd;
    const char* xdg;  // XDG_MUSIC_DIR, or null for none
    std::filesystem::path folder;
  };
  const Case cases[] = {
      {"the current folder", work, nullptr, work},
      {"from /, the XDG music folder", "/", music.c_str(), music},
      {"from /, ~/Music", "/", nullptr, home / "Music"},
  };
  const std::regex name(R"(taktor-record-\d{8}-\d{6}(-\d+)?\.mid)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdg{"XDG_MUSIC_DIR", c.xdg};
    ScopedEnv homeEnv{"HOME", home.c_str()};
    std::filesystem::current_path(c.cwd);
    // Files of every name the next seconds could give are there already.
    std::filesystem::create_directories(c.folder);
    std::vector<std::filesystem::path> old;
    // Covers this second and the next two, in case the clock moves on between planting the files
    // and the recorder choosing its name. The optional number in the pattern above allows for a
    // stamp that is taken.
    for (int ahead = 0; ahead < 3; ++ahead) {
      const std::time_t t = std::time(nullptr) + ahead;
      std::tm local{};
      localtime_r(&t, &local);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
      old.push_back(c.folder / ("taktor-record-" + std::string(stamp) + ".mid"));
      std::ofstream(old.back()) << "precious";
    }
    test::LogCapture log;
    const std::shared_ptr<OutputDevice> recorder = MakeMidiRecorderDevice();
    // Each session ends with its pass of the loop, so the second open comes after the first has
    // closed. Both must use the same file, hence the single new file expected below.
    for (int open = 0; open < 2; ++open) {
      std::unique_ptr<OutputSession> session;
      ASSERT_EQ(recorder->Open(&session), MIDI_OK);
      const uint8_t note[] = {0x90, 0x3C, 0x40};
      session->Send(note, sizeof note);
    }
    std::filesystem::current_path(before);
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::directory_iterator(c.folder)) {
      // The iterator builds its paths from `c.folder`, just as the planted ones were built, so
      // they can be compared directly.
      if (std::find(old.begin(), old.end(), entry.path()) == old.end()) {
        made.push_back(entry.path());
      }
    }
    ASSERT_EQ(made.size(), 1u) << "one new file";
    EXPECT_TRUE(std::regex_match(made[0].filename().string(), name)) << made[0];
    for (const auto& path : old) {
      std::ifstream in(path);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "precious") << path;
    }
    const std::string said = "MIDI Recorder: writing " + made[0].string();
    EXPECT_NE(log.Text().find(said), std::string::npos) << log.Text();
    // Searches on from the end of the first announcement; a second one from the second open would
    // be found here.
    EXPECT_EQ(log.Text().find("writing", log.Text().find(said) + said.size()), std::string::npos)
        << "said once: " << log.Text();
    for (const auto& path : old) {
      std::filesystem::remove(path);
    }
  }
}

}  // namespace
}  // namespace taktor::platform
