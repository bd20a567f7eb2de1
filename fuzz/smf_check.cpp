/*
 * Walks a Standard MIDI File held in memory and stops at the first thing out of place. CheckSmf
 * reads the header, then hands each track chunk to CheckTrack as a Reader of its own, limited to
 * that chunk's bytes. CheckTrack steps through the events and passes exclusives and escapes to
 * CheckExclusive, which moves the same Reader on. Every failure goes through Fail, whose offsets
 * count from the start of the file. What was filled into the summary before a failure stays there.
 */
#include "fuzz/smf_check.h"

#include <cstring>

namespace taktor::fuzz {
namespace {

// A cursor over bytes it does not own, so the buffer must outlive it. No read moves at_ past
// size_, which keeps the subtraction in Left from wrapping. A copy advances independently of the
// original.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ == size_; }
  size_t Left() const { return size_ - at_; }
  size_t Offset() const { return at_; }
  bool Byte(uint8_t* b) {
    if (at_ >= size_) {
      return false;
    }
    *b = data_[at_++];
    return true;
  }
  bool Skip(size_t n) {
    // Comparing with what is left, instead of adding n to at_ first, cannot overflow for a huge n.
    if (n > Left()) {
      return false;
    }
    at_ += n;
    return true;
  }
  const uint8_t* Here() const { return data_ + at_; }
  // A variable-length quantity of at most four bytes.
  bool VarLen(uint32_t* value) {
    *value = 0;
    // Seven bits come from each byte, high ones first: 81 00 gives 1 << 7 | 0 = 128. Four bytes
    // fill 28 bits, so the shift loses nothing; a fourth byte with its top bit still set fails.
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(&b)) {
        return false;
      }
      *value = *value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) {
        return true;
      }
    }
    return false;
  }
  bool U32(uint32_t* v) {
    if (Left() < 4) {
      return false;
    }
    *v = uint32_t{data_[at_]} << 24 | uint32_t{data_[at_ + 1]} << 16 |
         uint32_t{data_[at_ + 2]} << 8 | data_[at_ + 3];
    at_ += 4;
    return true;
  }
  bool U16(uint16_t* v) {
    if (Left() < 2) {
      return false;
    }
    *v = static_cast<uint16_t>(data_[at_] << 8 | data_[at_ + 1]);
    at_ += 2;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Returns false so that a caller can report and leave in one statement.
bool Fail(std::string* error, const std::string& what, size_t offset) {
  *error = what + " at byte " + std::to_string(offset);
  return false;
}

// Only meaningful for channel statuses, 0x80 to 0xEF: 0xC5 masks to 0xC0 and takes one byte, 0x93
// takes two.
int DataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The length and bytes of an exclusive (F0) or an escape (F7) at `at`, which `r` is past the
// status of; moves `r` past them.
bool CheckExclusive(Reader& r, uint8_t status, size_t at, std::string* error) {
  uint32_t length;
  if (!r.VarLen(&length) || length > r.Left()) {
    return Fail(error, "an exclusive's length", at);
  }
  // F0: an exclusive, data bytes and F7. F7: an escape that carries any bytes as they stand
  // (system common and real-time messages are written so).
  const uint8_t* body = r.Here();
  if (status == 0xF0) {
    // Leaves out the last byte, which must be F7 and would fail this test. With length 0 the loop
    // does not run.
    for (uint32_t i = 0; i + 1 < length; ++i) {
      if (body[i] >= 0x80) {
        return Fail(error, "a status byte inside an exclusive", at);
      }
    }
    // The zero test comes first, since length - 1 would wrap around.
    if (length == 0 || body[length - 1] != 0xF7) {
      return Fail(error, "an exclusive that does not end with F7", at);
    }
  } else if (length == 0) {
    return Fail(error, "an empty escape", at);
  }
  r.Skip(length);
  return true;
}

bool CheckTrack(Reader r, size_t base, SmfTrackSummary* track, std::string* error) {
  // 0 means no running status; a real one is at least 0x80.
  uint8_t running = 0;
  uint64_t tick = 0;
  while (!r.AtEnd()) {
    // Where the event's delta time starts, used for all errors about that event.
    const size_t at = base + r.Offset();
    uint32_t delta;
    if (!r.VarLen(&delta)) {
      return Fail(error, "a delta time that does not end", at);
    }
    tick += delta;
    uint8_t status;
    if (!r.Byte(&status)) {
      return Fail(error, "a delta time without an event", at);
    }
    if (status < 0x80) {
      if (running == 0) {
        return Fail(error, "a data byte without running status", at);
      }
      uint8_t more = 0;  // the byte read was the first data byte
      // After 90 3C 40, the bytes 00 3E 40 are a delta, 3E already read as status, and 40 read
      // here. For a one-byte kind nothing more is read.
      if (DataBytes(running) == 2 && (!r.Byte(&more) || more >= 0x80)) {
        return Fail(error, "a running-status message without its data bytes", at);
      }
      ++track->channelMessages;
      continue;
    }
    if (status < 0xF0) {
      running = status;
      for (int i = 0; i < DataBytes(status); ++i) {
        uint8_t data;
        if (!r.Byte(&data) || data >= 0x80) {
          return Fail(error, "a channel message's data byte", at);
        }
      }
      ++track->channelMessages;
      continue;
    }
    // Exclusives, escapes and meta events end running status, so the next channel message must
    // bring its own status byte.
    running = 0;
    if (status == 0xF0 || status == 0xF7) {
      if (!CheckExclusive(r, status, at, error)) {
        return false;
      }
      ++track->exclusives;
      continue;
    }
    if (status != 0xFF) {
      return Fail(error, "a status byte that has no place in a file", at);
    }
    uint8_t type;
    uint32_t length;
    if (!r.Byte(&type) || type >= 0x80 || !r.VarLen(&length) || length > r.Left()) {
      return Fail(error, "a meta event's type or length", at);
    }
    if (type == 0x51 && length != 3) {
      return Fail(error, "a tempo event of the wrong length", at);
    }
    // Accepted only as the chunk's last event. It sets lastTick and is not counted in metas.
    if (type == 0x2F) {
      if (length != 0) {
        return Fail(error, "an end of track with data", at);
      }
      if (!r.AtEnd()) {
        return Fail(error, "events after the end of track", at);
      }
      track->lastTick = tick;
      return true;
    }
    r.Skip(length);
    ++track->metas;
  }
  // An empty chunk ends here too.
  return Fail(error, "a track without an end of track", base + r.Offset());
}

}  // namespace

bool CheckSmf(const std::vector<uint8_t>& bytes, SmfSummary* summary, std::string* error) {
  Reader r(bytes.data(), bytes.size());
  uint32_t headerLength;
  uint16_t tracks;
  // The size test guards memcmp, and the reads run in file order because || stops at the first
  // failure.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0 || !r.Skip(4) ||
      !r.U32(&headerLength) || headerLength != 6 || !r.U16(&summary->format) || !r.U16(&tracks) ||
      !r.U16(&summary->division)) {
    return Fail(error, "no header chunk of six bytes", 0);
  }
  if (summary->format != 1 || tracks == 0) {
    // Byte 8 is where the format stands, after the tag and the length; the division follows the
    // track count at byte 12.
    return Fail(error, "not format 1 with tracks", 8);
  }
  if (summary->division == 0 || (summary->division & 0x8000) != 0) {
    return Fail(error, "a division that is no tick count", 12);
  }
  for (uint16_t t = 0; t < tracks; ++t) {
    const size_t at = r.Offset();
    uint32_t length;
    if (r.Left() < 8 || std::memcmp(r.Here(), "MTrk", 4) != 0 || !r.Skip(4) || !r.U32(&length)) {
      return Fail(error, "track chunk " + std::to_string(t) + " missing", at);
    }
    if (length > r.Left()) {
      return Fail(error, "a track chunk longer than the file", at);
    }
    SmfTrackSummary track;
    // The Reader is a temporary copy, so r stays at the chunk's start until the Skip below.
    if (!CheckTrack(Reader(r.Here(), length), r.Offset(), &track, error)) {
      return false;
    }
    r.Skip(length);
    summary->tracks.push_back(track);
  }
  if (!r.AtEnd()) {
    return Fail(error, "bytes after the last track", r.Offset());
  }
  return true;
}

}  // namespace taktor::fuzz
