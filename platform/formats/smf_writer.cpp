/*
 * Encodes events into per-track buffers and moves a full buffer to one spill file shared by the
 * tracks, so memory use does not follow file length. Message and Meta bracket their bytes with
 * Begin, which checks the limit and writes the delta time, and End, which updates the sizes and
 * may spill. The first error sticks: later events are ignored and no output is produced. Emit is
 * the one place that lays out the file, and both Bytes and WriteFile feed from it.
 */
#include "platform/formats/smf_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/safe_file.h"

namespace taktor::platform {
namespace {

constexpr size_t kHeaderBytes = 14;
constexpr size_t kChunkHeaderBytes = 8;
// The leading 00 is a delta time, so the track ends on the tick of its last event.
constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};

void AppendBE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

std::string TemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// An unnamed file in `folder`, gone when closed.
int OpenSpillFile(const std::string& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three errors can mean that O_TMPFILE is not supported here, so a named file is tried
  // instead. Others, such as a missing permission, are returned with errno intact for Spill to
  // report.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    return fd;
  }
  std::string name = folder + "/.taktor-spill.XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) {
    // Once unlinked, the file lives only as long as its descriptor, so nothing is left behind even
    // after a crash.
    unlink(name.c_str());
  }
  return fd;
}

}  // namespace

// Groups come out lowest first and are written highest first: 960 splits into 40 and 07 and is
// stored as 87 40.
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n > 1) {
    out.push_back(groups[--n] | 0x80);
  }
  out.push_back(groups[0]);
}

SmfWriter::SmfWriter(uint16_t division) : division_(division), size_(kHeaderBytes) {}

SmfWriter::~SmfWriter() {
  if (spillFd_ >= 0) {
    close(spillFd_);
  }
}

int SmfWriter::AddTrack() {
  tracks_.emplace_back();
  // An empty track already costs 12 bytes in the file, 8 for its chunk header and 4 for its end.
  size_ += kChunkHeaderBytes + sizeof kEndOfTrack;
  return static_cast<int>(tracks_.size()) - 1;
}

void SmfWriter::Omit(int track) {
  if (track < 0 || track >= TrackCount()) {
    return;
  }
  Track& t = tracks_[static_cast<size_t>(track)];
  if (t.omitted) {
    return;
  }
  t.omitted = true;
  // Takes back all the track has added so far. It may still receive events afterwards, but End
  // then leaves the file size alone.
  size_ -= kChunkHeaderBytes + t.size + sizeof kEndOfTrack;
}

uint32_t SmfWriter::LastTick(int track) const {
  if (track < 0 || track >= TrackCount()) {
    return 0;
  }
  return tracks_[static_cast<size_t>(track)].lastTick;
}

// Runs before anything is appended, so a refused event leaves the track whole. The estimate is
// generous: a 3-byte message asks for 3 + 6 + 5 = 14 bytes, and the writer can therefore stop
// slightly short of the limit.
bool SmfWriter::Begin(Track& t, uint32_t tick, size_t bytes) {
  if (Failed()) {
    return false;
  }
  // A chunk's length is 32 bits; the delta time takes at most 5 bytes.
  const uint64_t more = bytes + 5;
  if (Size() + more > limit_ || t.size + more + sizeof kEndOfTrack > 0xFFFFFFFFu) {
    limitReached_ = true;
    error_ = "the MIDI file would grow beyond " +
             std::to_string(limit_ < 0xFFFFFFFFu ? limit_ : uint64_t{0xFFFFFFFFu}) + " bytes";
    return false;
  }
  if (tick < t.lastTick) {
    tick = t.lastTick;
  }
  AppendVarLen(t.events, tick - t.lastTick);
  t.lastTick = tick;
  return true;
}

// `before` must be taken ahead of Begin, so that the delta time is counted too.
void SmfWriter::End(Track& t, size_t before) {
  const size_t added = t.events.size() - before;
  t.size += added;
  if (!t.omitted) {
    size_ += added;
  }
  // Tested only after a complete event, so one large exclusive can push the buffer past the
  // threshold before it is moved out.
  if (t.events.size() >= kSpillBytes) {
    Spill(t);
  }
}

// Appends the whole buffer at the end of the spill file. Chunks of different tracks interleave
// there, and each track's list of offsets puts them back in order.
void SmfWriter::Spill(Track& t) {
  if (spillFd_ < 0) {
    const std::string folder = spillFolder_.empty() ? TemporaryFolder() : spillFolder_;
    spillFd_ = OpenSpillFile(folder);
    if (spillFd_ < 0) {
      error_ = folder + ": " + std::strerror(errno);
      return;
    }
  }
  size_t done = 0;
  while (done < t.events.size()) {
    const ssize_t n = pwrite(spillFd_, t.events.data() + done, t.events.size() - done,
                             static_cast<off_t>(spillSize_ + done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A zero return sets no errno, so it is reported as a full disk.
    if (n <= 0) {
      error_ = std::string("spill file: ") + std::strerror(n < 0 ? errno : ENOSPC);
      return;
    }
    done += static_cast<size_t>(n);
  }
  // Recorded only once every byte is down; after a failure the events are still in memory.
  t.spilled.push_back({spillSize_, static_cast<uint32_t>(t.events.size())});
  spillSize_ += t.events.size();
  t.events.clear();
}

void SmfWriter::Message(int track, uint32_t tick, const uint8_t* msg, size_t n) {
  if (track < 0 || track >= TrackCount() || n == 0 || msg[0] < 0x80) {
    return;
  }
  Track& t = tracks_[static_cast<size_t>(track)];
  const size_t before = t.events.size();
  // Six extra bytes cover the F0 or F7 marker and a length of up to five.
  if (!Begin(t, tick, n + 6)) {
    return;
  }
  if (msg[0] < 0xF0) {
    // After 90 3C 40, the message 90 3E 40 is stored as just 3E 40. A lone status byte is kept, or
    // the delta time would have no event behind it.
    const size_t skip = msg[0] == t.running && n > 1 ? 1 : 0;
    t.running = msg[0];
    t.events.insert(t.events.end(), msg + skip, msg + n);
  } else if (msg[0] == 0xF0) {
    t.running = 0;
    t.events.push_back(0xF0);
    AppendVarLen(t.events, static_cast<uint32_t>(n - 1));
    t.events.insert(t.events.end(), msg + 1, msg + n);
  } else {
    t.running = 0;
    t.events.push_back(0xF7);
    AppendVarLen(t.events, static_cast<uint32_t>(n));
    t.events.insert(t.events.end(), msg, msg + n);
  }
  End(t, before);
}

void SmfWriter::Meta(int track, uint32_t tick, uint8_t type, const uint8_t* data, size_t n) {
  if (track < 0 || track >= TrackCount()) {
    return;
  }
  Track& t = tracks_[static_cast<size_t>(track)];
  const size_t before = t.events.size();
  if (!Begin(t, tick, n + 7)) {
    return;
  }
  t.running = 0;
  t.events.push_back(0xFF);
  t.events.push_back(type & 0x7F);
  AppendVarLen(t.events, static_cast<uint32_t>(n));
  if (n > 0) {
    t.events.insert(t.events.end(), data, data + n);
  }
  End(t, before);
}

void SmfWriter::Tempo(int track, uint32_t tick, uint32_t usPerQuarter) {
  const uint8_t data[3] = {static_cast<uint8_t>(usPerQuarter >> 16),
                           static_cast<uint8_t>(usPerQuarter >> 8),
                           static_cast<uint8_t>(usPerQuarter)};
  Meta(track, tick, 0x51, data, 3);
}

// Hands the file to `out` (a callable taking bytes and a count, false to stop) in order.
template <typename Out>
bool SmfWriter::Emit(Out out) const {
  if (Failed()) {
    return false;
  }
  std::vector<uint8_t> head = {'M', 'T', 'h', 'd'};
  AppendBE(head, 6, 4);
  AppendBE(head, 1, 2);
  // The header's track count must equal the chunks that follow, so omitted tracks are not counted.
  uint32_t kept = 0;
  for (const Track& t : tracks_) {
    kept += t.omitted ? 0 : 1;
  }
  AppendBE(head, kept, 2);
  AppendBE(head, division_, 2);
  if (!out(head.data(), head.size())) {
    return false;
  }
  std::vector<uint8_t> copy;
  for (const Track& t : tracks_) {
    if (t.omitted) {
      continue;
    }
    head.assign({'M', 'T', 'r', 'k'});
    // The cast loses nothing, because Begin keeps every track within 32 bits.
    AppendBE(head, static_cast<uint32_t>(t.size + sizeof kEndOfTrack), 4);
    if (!out(head.data(), head.size())) {
      return false;
    }
    // Spilled chunks are older than the events still in memory, so they go first.
    for (const Chunk& c : t.spilled) {
      copy.resize(c.size);
      // Reading at an explicit offset leaves the descriptor's position alone; a short read counts
      // as failure.
      if (pread(spillFd_, copy.data(), c.size, static_cast<off_t>(c.offset)) !=
          static_cast<ssize_t>(c.size)) {
        return false;
      }
      if (!out(copy.data(), copy.size())) {
        return false;
      }
    }
    if (!out(t.events.data(), t.events.size())) {
      return false;
    }
    if (!out(kEndOfTrack, sizeof kEndOfTrack)) {
      return false;
    }
  }
  return true;
}

// Empty when the writer has failed, since Emit then stops before its first byte.
std::vector<uint8_t> SmfWriter::Bytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(Size()));
  Emit([&bytes](const uint8_t* p, size_t n) {
    bytes.insert(bytes.end(), p, p + n);
    return true;
  });
  return bytes;
}

bool SmfWriter::WriteFile(const std::string& path, std::string* error) const {
  SafeFile file;
  // Each step runs only if the one before succeeded, so Commit is not reached with a partial file.
  // An empty buffer, as left by a spill, is skipped rather than written.
  bool ok = !Failed() && file.Open(path) &&
            Emit([&file](const uint8_t* p, size_t n) { return n == 0 || file.Write(p, n); }) &&
            file.Commit();
  // With neither the writer nor the SafeFile reporting an error, reading back the spill file is
  // the remaining cause.
  if (!ok && error) {
    *error = Failed()               ? error_
             : file.Error().empty() ? path + ": cannot read the spill file"
                                    : file.Error();
  }
  return ok;
}

}  // namespace taktor::platform
