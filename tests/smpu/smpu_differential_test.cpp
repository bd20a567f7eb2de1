// The same songs through the MME path and through the software S-MPU, recording devices behind
// both: the same MIDI messages in the same order at the same song times (within 2 ms). The
// differences the two paths are made with are left out of the comparison: the reset pre-roll
// (the same messages, paced differently) and the note-off form (9n kk 00 on both by default).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/smpu/smpu_fixture.h"
#include "tests/support/song_dice.h"

namespace taktor::test {
namespace {

using platform::testing::RecordedMessage;

constexpr uint32_t kSongMs = 8000;      // each song is compared over its first 8 seconds
constexpr size_t kResetMessages = 240;  // per device: 16 channels of 14 resets and a volume
constexpr double kToleranceMs = 2.0;

struct Message {
  double timeMs;
  std::vector<uint8_t> bytes;
};
using Recording = std::vector<Message>;  // one device's messages

// Splits one device's blocks into messages, restoring running status; note-offs in either form
// become 8n kk 00.
Recording Messages(const std::vector<RecordedMessage>& recorded, int32_t device) {
  Recording out;
  for (const RecordedMessage& r : recorded) {
    if (r.deviceId != device) {
      continue;
    }
    uint8_t status = 0;
    for (size_t i = 0; i < r.bytes.size();) {
      Message m{static_cast<double>(r.timeMs), {}};
      if (r.bytes[i] == 0xF0) {
        while (i < r.bytes.size()) {
          m.bytes.push_back(r.bytes[i++]);
          if (m.bytes.back() == 0xF7) {
            break;
          }
        }
        status = 0;
        out.push_back(m);
        continue;
      }
      if (r.bytes[i] & 0x80) {
        status = r.bytes[i++];
      }
      if (status < 0xF0) {
        m.bytes.push_back(status);
        const size_t data = (status & 0xE0) == 0xC0 ? 1 : 2;
        for (size_t d = 0; d < data && i < r.bytes.size(); ++d) {
          m.bytes.push_back(r.bytes[i++]);
        }
      } else {
        m.bytes.push_back(status);  // a system message of one byte
      }
      const uint8_t kind = m.bytes[0] & 0xF0;
      if (m.bytes.size() == 3 && (kind == 0x80 || (kind == 0x90 && m.bytes[2] == 0))) {
        m.bytes = {static_cast<uint8_t>(0x80 | (m.bytes[0] & 0x0F)), m.bytes[1], 0};
      }
      out.push_back(m);
    }
  }
  return out;
}

class SmpuDifferentialTest : public SmpuEngineTest {
 protected:
  void SetUp() override {
    SmpuEngineTest::SetUp();
    ASSERT_EQ(TaktorSetWord(kSmpuClient, PROP_MME_PLAY_TIME_PERIOD, 1), 0);
  }

  // Plays the loaded song for the comparison's length (plus the pre-roll) on one path and
  // returns what devices A and B received before the stop.
  std::vector<Recording> Play(bool smpu) {
    midi_.ClearMessages();
    const std::vector<int16_t> ports =
        smpu ? std::vector<int16_t>{DEVICE_ID_SMPU1_A, DEVICE_ID_SMPU1_B}
             : std::vector<int16_t>{static_cast<int16_t>(kOutA), static_cast<int16_t>(kOutB)};
    EXPECT_EQ(TaktorSetWord(kSmpuClient, PROP_SMPU_VIA_DEVICE_NAME, 0), 0);
    EXPECT_EQ(TaktorPlay(kSmpuClient, ports.data(), 2), 0);
    time_.Advance(kSongMs + 200);
    const auto recorded = midi_.Messages();
    TaktorStop(kSmpuClient, 1);
    SettleEvents();
    return {Messages(recorded, kOutA), Messages(recorded, kOutB)};
  }

  void Compare(const SongBuilder& song, const std::string& name) {
    ASSERT_EQ(Load(song), 0) << name;
    const std::vector<Recording> mme = Play(false);
    const std::vector<Recording> smpu = Play(true);
    for (int d = 0; d < 2; ++d) {
      const Recording& a = mme[d];
      const Recording& b = smpu[d];
      ASSERT_GE(a.size(), kResetMessages) << name << " device " << d;
      ASSERT_GE(b.size(), kResetMessages) << name << " device " << d;
      for (size_t i = 0; i < kResetMessages; ++i) {
        ASSERT_EQ(a[i].bytes, b[i].bytes) << name << " device " << d << " reset " << i;
      }
      if (a.size() == kResetMessages || b.size() == kResetMessages) {
        EXPECT_EQ(a.size(), b.size()) << name << " device " << d;
        continue;
      }
      // Song time 0 on each path: its first message after the pre-roll.
      const double originA = a[kResetMessages].timeMs;
      const double originB = b[kResetMessages].timeMs;
      // Compared up to a cut; a message just at the cut may fall on either side of it.
      const double cut = kSongMs - 100.0;
      auto before = [&](const Recording& r, double origin) {
        size_t n = kResetMessages;
        while (n < r.size() && r[n].timeMs - origin < cut) {
          ++n;
        }
        return n;
      };
      const size_t endA = before(a, originA);
      const size_t endB = before(b, originB);
      const size_t end = std::min(endA, endB);
      for (size_t i = end; i < std::max(endA, endB); ++i) {
        const double t = endA > endB ? a[i].timeMs - originA : b[i].timeMs - originB;
        // The MME path ends the song when one port's ring is played out, so the other port's
        // last messages after that are lost there; the S-MPU path plays them.
        const bool mmeTailLost = endB > endA && endA == a.size();
        EXPECT_TRUE(mmeTailLost || t >= cut - kToleranceMs - 1.0)
            << name << " device " << d << ": message " << i << " only on the "
            << (endA > endB ? "MME" : "S-MPU") << " path";
        lostTail_ += mmeTailLost ? 1 : 0;
      }
      size_t compared = 0;
      for (size_t i = kResetMessages; i < end; ++i) {
        ASSERT_EQ(a[i].bytes, b[i].bytes) << name << " device " << d << " message " << i;
        worst_ = std::max(worst_, std::abs((a[i].timeMs - originA) - (b[i].timeMs - originB)));
        ASSERT_NEAR(a[i].timeMs - originA, b[i].timeMs - originB, kToleranceMs)
            << name << " device " << d << " message " << i;
        ++compared;
      }
      total_ += compared;
    }
  }
  double worst_ = 0;     // the largest time difference seen
  size_t lostTail_ = 0;  // messages of a song's end that only the S-MPU path played

  size_t total_ = 0;
};

TEST_F(SmpuDifferentialTest, EdgeSongsPlayAlikeOnBothPaths) {
  struct Edge {
    const char* name;
    std::vector<Event> events;
    uint8_t channel;
  };
  const Edge edges[] = {
      {"300-step delay", {Note(60, 255, 10, 90), Cmd(0x80, 45), Note(62, 20, 10, 90)}, 0},
      {"gradual tempo",
       {Note(60, 3, 2, 90), Tempo(96, 0, 2), Note(61, 48, 30, 90), Note(62, 48, 30, 90),
        Note(63, 48, 30, 90)},
       0},
      {"note on port B", {Note(64, 30, 10, 90), Note(65, 30, 10, 90)}, 0x12},
      {"immediate then gradual",
       {Tempo(128, 0), Tempo(96, 0, 4), Note(60, 48, 30, 90), Note(62, 48, 30, 90),
        Note(64, 48, 30, 90)},
       0},
      {"exclusives",
       {Cmd(0x90, 10, 0x11, 0x22), Cmd(0xDD, 0, 0x40, 0x00), Cmd(0xDE, 10, 0x7F, 0x00),
        Cmd(0xE2, 10, 5, 8), Note(60, 10, 5, 90)},
       0},
  };
  for (const Edge& e : edges) {
    SongBuilder song;
    song.Timebase(48).Tempo(120);
    song.UserExclusive(1, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x80, 0x81, 0x84, 0xF7});
    song.Track(0).Channel(e.channel).Events(e.events);
    song.Track(1).Channel(0x15).Events({ControlChange(7, 90, 24), Note(50, 96, 90, 70)});
    Compare(song, e.name);
  }
  EXPECT_GT(total_, 20u);
}

TEST_F(SmpuDifferentialTest, RandomSongsPlayAlikeOnBothPaths) {
  const int songs = std::getenv("TAKTOR_DIFFERENTIAL_SONGS") != nullptr
                        ? std::atoi(std::getenv("TAKTOR_DIFFERENTIAL_SONGS"))
                        : 40;
  SongDice dice(4242u, true);
  for (int s = 0; s < songs; ++s) {
    SongBuilder song = dice.Song();
    Compare(song, "random song " + std::to_string(s));
    if (HasFatalFailure()) {
      return;
    }
  }
  EXPECT_GT(total_, 200u);
  std::printf(
      "compared %zu messages, largest difference %.1f ms, %zu tail messages lost on the "
      "MME path\n",
      total_, worst_, lostTail_);
}

}  // namespace
}  // namespace taktor::test
