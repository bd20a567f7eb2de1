// Checks of a play that starts inside a song against the play from its start, on what the
// devices heard: the start's recording ends with exactly the whole recording's messages from
// the point on (at the same distances in time), and what it heard before them (the resets and
// the chase) leaves every channel as the whole recording's messages before them do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/offline_render.h"
#include "platform/midi/midi_splitter.h"
#include "platform/testing/recording_midi_out.h"
#include "tests/support/channel_model.h"

namespace taktor::test {

struct Heard {
  uint32_t ms;
  std::vector<uint8_t> bytes;
};

// One device's messages, blocks split; note-offs in either form become 8n kk 00.
inline std::vector<Heard> HeardBy(const std::vector<platform::testing::RecordedMessage>& recorded,
                                  int32_t device) {
  struct Into {
    std::vector<Heard>* out;
    uint32_t ms;
  };
  std::vector<Heard> out;
  platform::MidiSplitter splitter;
  for (const auto& r : recorded) {
    if (r.deviceId != device) {
      continue;
    }
    Into into{&out, r.timeMs};
    splitter.Reset();
    splitter.Split(
        r.bytes.data(), r.bytes.size(),
        [](void* user, const uint8_t* msg, size_t n) {
          auto* to = static_cast<Into*>(user);
          std::vector<uint8_t> m(msg, msg + n);
          const uint8_t kind = m[0] & 0xF0;
          if (n == 3 && (kind == 0x80 || (kind == 0x90 && m[2] == 0))) {
            m = {static_cast<uint8_t>(0x80 | (m[0] & 0x0F)), m[1], 0};
          }
          to->out->push_back({to->ms, m});
        },
        &into);
  }
  return out;
}

// `songMessages`: how many messages the song sends from the point on (at least).
inline void ExpectHeardLikeWhole(const std::vector<Heard>& whole, const std::vector<Heard>& from,
                                 size_t songMessages, int port, uint32_t toleranceMs = 2) {
  size_t common = 0;
  while (common < whole.size() && common < from.size() &&
         whole[whole.size() - 1 - common].bytes == from[from.size() - 1 - common].bytes) {
    ++common;
  }
  EXPECT_GE(common, songMessages) << "port " << port;
  // Messages of the chase may equal the song's last before the point: the song part is the
  // song's messages alone.
  common = std::min(common, songMessages);
  if (common > 0) {
    const int64_t shift = int64_t{whole.back().ms} - from.back().ms;
    for (size_t i = 1; i <= common; ++i) {
      const int64_t d = int64_t{whole[whole.size() - i].ms} - from[from.size() - i].ms;
      EXPECT_LE(std::llabs(d - shift), toleranceMs) << "port " << port << ", message -" << i;
    }
  }
  ChannelModel played, chased;
  for (size_t i = 0; i + common < whole.size(); ++i) {
    played.Take(port, whole[i].bytes);
  }
  for (size_t i = 0; i + common < from.size(); ++i) {
    chased.Take(port, from[i].bytes);
  }
  EXPECT_EQ(chased.ExclusivesOf(port), played.ExclusivesOf(port)) << "port " << port;
  for (int channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(chased.channels[port][channel].Describe(), played.channels[port][channel].Describe())
        << "port " << port << " channel " << channel + 1;
  }
}

// The messages per port the song `path` sends from song tick `start` on, by an offline render
// (its release of the notes sounding at the end left out). Loads the song; nothing may play.
struct SongPart {
  size_t messages[2] = {0, 0};
};
inline SongPart SongMessagesFrom(const char* path, uint32_t start) {
  class Count final : public render::OfflineSink {
   public:
    void Message(int port, render::OfflinePosition at, const uint8_t* msg, size_t n,
                 bool preRoll) override {
      if (!preRoll) {
        sent.push_back({port, at.tick, msg[0], n == 3 ? msg[2] : uint8_t{1}});
      }
    }
    void TickLength(render::OfflinePosition, uint64_t) override {}
    struct Sent {
      int port;
      uint32_t tick;
      uint8_t status, last;
    };
    std::vector<Sent> sent;
  } count;
  render::OfflineOptions options;
  options.controlFiles = false;
  options.startTick = start;
  const render::OfflineResult result = render::RenderOffline(path, options, count);
  EXPECT_EQ(result.code, 0);
  auto& sent = count.sent;
  while (!sent.empty() && sent.back().tick == result.end.tick &&
         ((sent.back().status & 0xF0) == 0x80 ||
          ((sent.back().status & 0xF0) == 0x90 && sent.back().last == 0))) {
    sent.pop_back();
  }
  SongPart part;
  for (const auto& s : sent) {
    ++part.messages[s.port & 1];
  }
  return part;
}

}  // namespace taktor::test
