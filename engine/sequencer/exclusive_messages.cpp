// System exclusive messages of the track events: the song's user exclusive definitions, track
// exclusive data carried by 0xF7 events, and Roland parameter messages, built as bytes for either
// play path. Placeholder bytes are replaced as a message is built; nothing is allocated (messages
// are built on the caller's stack). Runs where the interpreters run.
#include <algorithm>

#include "engine/sequencer/interpreter_detail.h"
#include "engine/sequencer/output_ring.h"
#include "engine/song/song_header.h"
#include "engine/song/track_events.h"

namespace taktor::engine::interpreter_detail {
namespace {

constexpr uint8_t kExclusiveStart = 0xF0;
constexpr uint8_t kExclusiveEnd = 0xF7;
constexpr uint8_t kContinuation = 0xF7;
constexpr uint8_t kPlaceP1 = 0x80;
constexpr uint8_t kPlaceP2 = 0x81;
constexpr uint8_t kPlaceChannel = 0x82;
constexpr uint8_t kChecksumStart = 0x83;
constexpr uint8_t kChecksum = 0x84;

// Replaces the placeholder bytes of exclusive data and keeps the running checksum: the sum of
// the bytes sent since the message start or the last checksum start.
class PlaceholderTranslator {
 public:
  PlaceholderTranslator(uint8_t p1, uint8_t p2, uint8_t channel)
      : p1_(p1), p2_(p2), channel_(channel) {}

  // False for a checksum start, which sends nothing.
  bool Translate(uint8_t source, uint8_t& out) {
    switch (source) {
      case kChecksumStart:
        sum_ = 0;
        return false;
      case kChecksum:
        out = static_cast<uint8_t>(-sum_ & 0x7F);
        return true;
      case kPlaceP1:
        out = p1_;
        break;
      case kPlaceP2:
        out = p2_;
        break;
      case kPlaceChannel:
        out = channel_;
        break;
      default:
        out = source;
        break;
    }
    sum_ = static_cast<uint8_t>(sum_ + out);
    return true;
  }

 private:
  uint8_t p1_, p2_, channel_;
  uint8_t sum_ = 0;
};

uint8_t TrackChannel(const TrackState& track) {
  return static_cast<uint8_t>(track.channel);
}

}  // namespace

uint16_t BuildUserExclusive(const TrackState& track, const uint8_t* event, uint8_t* message) {
  const TrackEvent e = ReadEvent(event);
  const int entry = e.command & 7;
  const SongBlock& song = *g_engine.songBlock;
  const size_t size = UserExclusiveDataSize(song);
  const uint16_t length =
      std::min<uint16_t>(song.userExclusiveLength[entry], static_cast<uint16_t>(size));
  if (length == 0) {
    return 0;
  }
  const uint8_t* source = UserExclusiveData(song, entry);
  uint16_t n = 0;
  message[n++] = kExclusiveStart;
  PlaceholderTranslator translator(e.p1, e.p2, TrackChannel(track));
  for (size_t i = 0; i < size && n < length + 1; ++i) {
    if (translator.Translate(source[i], message[n])) {
      ++n;
    }
  }
  message[n++] = kExclusiveEnd;
  return n;
}

uint16_t BuildTrackExclusive(const TrackState& track, const uint8_t* event, uint8_t* message,
                             const uint8_t** next) {
  // One pass builds the message while it counts it; a message longer than a block can never be
  // sent, so it is only counted to its end and skipped.
  uint16_t n = 0;
  size_t length = 1;
  message[n++] = kExclusiveStart;
  const TrackEvent e = ReadEvent(event);
  PlaceholderTranslator translator(e.p1, e.p2, TrackChannel(track));
  const uint8_t* at = track.currentEvent;
  bool ended = false;
  while (!ended && at[0] == kContinuation) {
    uint8_t data[kMaxContinuationBytes];
    const int count = ContinuationData(at, data);
    for (int i = 0; i < count; ++i) {
      const uint8_t source = data[i];
      if (source == kExclusiveEnd) {
        ended = true;
        break;
      }
      uint8_t out;
      if (!translator.Translate(source, out)) {
        continue;
      }
      if (length < kBlockDataSize - 1) {
        message[n++] = out;
      }
      ++length;
    }
    at = NextEvent(at);
  }
  ++length;  // the closing F7
  *next = at;
  if (length == 2 || length > kBlockDataSize) {
    return 0;
  }
  message[n++] = kExclusiveEnd;
  return n;
}

uint16_t BuildRolandParameter(const TrackState& track, uint8_t p1, uint8_t p2, uint8_t* message) {
  const uint8_t high = track.rolandAddressHigh;
  const uint8_t mid = track.rolandAddressMid;
  const uint8_t sum = static_cast<uint8_t>(-(high + mid + p1 + p2) & 0x7F);
  const uint8_t bytes[kRolandMessageSize] = {
      kExclusiveStart, 0x41, track.rolandDevice, track.rolandModel, 0x12, high, mid, p1, p2, sum,
      kExclusiveEnd};
  std::copy(bytes, bytes + kRolandMessageSize, message);
  return kRolandMessageSize;
}

}  // namespace taktor::engine::interpreter_detail
