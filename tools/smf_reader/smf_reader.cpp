/*
 * Parses a Standard MIDI File into one event list a track, with delta times summed to absolute
 * ticks and running status written out in each message. ReadSmfFile() loads the bytes, ReadSmf()
 * checks the header and chunk lengths, and ReadTrack() decodes each chunk through a Cursor that
 * cannot leave it. The first malformed part ends the read with false and a message in `error`;
 * `file` then still holds what was read before it.
 */
#include "tools/smf_reader/smf_reader.h"

#include <fstream>
#include <iterator>

namespace taktor::test {
namespace {

// Reads forward within [begin, end) and keeps a reference to the bytes, so the vector has to
// outlive it.
class Cursor {
 public:
  Cursor(const std::vector<uint8_t>& bytes, size_t begin, size_t end)
      : bytes_(bytes), pos_(begin), end_(end) {}
  bool AtEnd() const { return pos_ >= end_; }
  bool Byte(uint8_t* b) {
    if (pos_ >= end_) {
      return false;
    }
    *b = bytes_[pos_++];
    return true;
  }
  bool Peek(uint8_t* b) const {
    if (pos_ >= end_) {
      return false;
    }
    *b = bytes_[pos_];
    return true;
  }
  bool VarLen(uint32_t* value) {
    *value = 0;
    // Seven bits a byte, with the high bit set on all but the last: 81 48 gives 1 x 128 + 72 =
    // 200. A fourth byte that still has the high bit fails.
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(&b)) {
        return false;
      }
      *value = (*value << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        return true;
      }
    }
    return false;
  }
  bool Take(uint32_t n, std::vector<uint8_t>* out) {
    // Compared by subtraction, so a huge n cannot overflow pos_ + n.
    if (end_ - pos_ < n) {
      return false;
    }
    out->insert(out->end(), bytes_.begin() + static_cast<long>(pos_),
                bytes_.begin() + static_cast<long>(pos_ + n));
    pos_ += n;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_;
  size_t end_;
};

uint32_t BE(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    v = (v << 8) | b[at + static_cast<size_t>(i)];
  }
  return v;
}

bool ReadTrack(Cursor c, std::vector<SmfEvent>* events, std::string* error) {
  uint32_t tick = 0;
  uint8_t running = 0;
  while (!c.AtEnd()) {
    uint32_t delta;
    if (!c.VarLen(&delta)) {
      return *error = "bad delta time", false;
    }
    tick += delta;
    SmfEvent e;
    e.tick = tick;
    uint8_t status;
    if (!c.Peek(&status)) {
      return *error = "event cut short", false;
    }
    // A byte below 80 is the message's first data byte; it was only peeked at, so it is still
    // there for Take().
    if (status & 0x80) {
      c.Byte(&status);
    } else if (running) {
      status = running;
    } else {
      return *error = "data byte without running status", false;
    }
    uint32_t length;
    if (status == 0xFF) {
      e.meta = true;
      if (!c.Byte(&e.metaType) || !c.VarLen(&length) || !c.Take(length, &e.metaData)) {
        return *error = "meta event cut short", false;
      }
      events->push_back(e);
      if (e.metaType == 0x2F) {
        if (!c.AtEnd()) {
          return *error = "bytes after end of track", false;
        }
        return true;
      }
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      running = 0;
      // An F0 event keeps its status in the message; an F7 event carries only its own bytes.
      if (status == 0xF0) {
        e.message.push_back(0xF0);
      }
      if (!c.VarLen(&length) || !c.Take(length, &e.message)) {
        return *error = "exclusive cut short", false;
      }
      events->push_back(e);
      continue;
    }
    if (status >= 0xF0) {
      return *error = "system message outside an escape", false;
    }
    running = status;
    e.message.push_back(status);
    // Messages C0 to DF have one data byte: the mask maps both C5 and D5 to C0, but 95 to 80.
    const uint32_t dataBytes = ((status & 0xE0) == 0xC0) ? 1 : 2;
    if (!c.Take(dataBytes, &e.message)) {
      return *error = "message cut short", false;
    }
    events->push_back(e);
  }
  return *error = "no end of track", false;
}

}  // namespace

bool ReadSmf(const std::vector<uint8_t>& bytes, SmfFile* file, std::string* error) {
  *file = SmfFile();
  if (bytes.size() < 14 || BE(bytes, 0, 4) != 0x4D546864 || BE(bytes, 4, 4) != 6) {
    return *error = "no MThd header", false;
  }
  file->format = static_cast<uint16_t>(BE(bytes, 8, 2));
  const uint32_t tracks = BE(bytes, 10, 2);
  file->division = static_cast<uint16_t>(BE(bytes, 12, 2));
  size_t pos = 14;
  for (uint32_t t = 0; t < tracks; ++t) {
    // Each advance of pos is checked against the bytes left, so pos never passes the size and the
    // subtraction cannot wrap.
    if (bytes.size() - pos < 8 || BE(bytes, pos, 4) != 0x4D54726B) {
      return *error = "missing MTrk " + std::to_string(t), false;
    }
    const uint32_t length = BE(bytes, pos + 4, 4);
    pos += 8;
    if (bytes.size() - pos < length) {
      return *error = "track longer than the file", false;
    }
    file->tracks.emplace_back();
    if (!ReadTrack(Cursor(bytes, pos, pos + length), &file->tracks.back(), error)) {
      return false;
    }
    pos += length;
  }
  if (pos != bytes.size()) {
    return *error = "bytes after the last track", false;
  }
  return true;
}

bool ReadSmfFile(const std::string& path, SmfFile* file, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return *error = "cannot open " + path, false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return ReadSmf(bytes, file, error);
}

uint32_t FirstTempo(const SmfFile& file) {
  // The search goes track by track, not by tick, so a late tempo in the first track wins over an
  // early one in the second.
  for (const auto& track : file.tracks) {
    for (const SmfEvent& e : track) {
      if (e.meta && e.metaType == 0x51 && e.metaData.size() == 3) {
        return BE(e.metaData, 0, 3);
      }
    }
  }
  // The format's default when no tempo is given: 500000 microseconds a quarter, or 120 beats a
  // minute.
  return 500000;
}

}  // namespace taktor::test
