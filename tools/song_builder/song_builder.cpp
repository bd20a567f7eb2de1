/*
 * Builds song files and control files in memory as byte vectors and writes them out for tests.
 * SongBuilder's setters keep each value twice where both forms need it: written straight into the
 * RCP header bytes, and as a member from which BuildRcp3 composes its own, wider header. Each
 * TrackBuilder holds one list of wide events; Complete() finishes that list at build time, and
 * Bytes() or Rcp3Bytes() encodes it, so building changes nothing and can be repeated. Build and
 * BuildRcp3 append the encoded tracks to the header in track order. Temporary files go into one
 * folder per process, created on first use.
 */
#include "tools/song_builder/song_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace taktor::test {

// Exactly 32 bytes, because the constructor copies the whole array and the title field starts at
// offset 32.
const uint8_t SongBuilder::kSignature[32] = {
    'R', 'C', 'M', '-', 'P', 'C', '9', '8', 'V', '2', '.', '0', '(',  'C',  ')', 'C',
    'O', 'M', 'E', ' ', 'O', 'N', ' ', 'M', 'U', 'S', 'I', 'C', '\r', '\n', 0,   0};

namespace {

// Stored events are wide whichever form they came in, so both encoders work from one list; Bytes()
// narrows them again.
WideEvent Widened(const Event& e) {
  return {e.command, e.step, e.gate, e.velocity};
}

std::vector<WideEvent> Widened(const std::vector<Event>& events) {
  std::vector<WideEvent> wide;
  wide.reserve(events.size());
  for (const Event& e : events) {
    wide.push_back(Widened(e));
  }
  return wide;
}

// Fixed-size field padded with spaces: longer text is cut at `size` bytes, which can split a
// multi-byte character. The field must lie inside `out`, since nothing is resized.
void PutText(std::vector<uint8_t>& out, size_t at, size_t size, const std::string& text) {
  std::fill(out.begin() + at, out.begin() + at + size, ' ');
  std::copy_n(text.begin(), std::min(text.size(), size), out.begin() + at);
}

// Fixed 16-byte field padded with NUL. A name of 16 bytes or more fills it and leaves no
// terminator.
void PutName(std::vector<uint8_t>& out, size_t at, const std::string& name) {
  std::fill(out.begin() + at, out.begin() + at + 16, 0);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 16), out.begin() + at);
}

// Low byte first, whatever the host's byte order: 480 (0x01E0) is stored as E0 01.
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Start of measure m (from 0) in a list of events, or -1: measure ends (FD) and same-measure
// events (FC, a measure by themselves) close measures.
int MeasureStart(const std::vector<WideEvent>& events, int m) {
  if (m == 0) {
    return 0;
  }
  int boundaries = 0;
  // Events after the first FE are not part of any measure, so the search ends there.
  for (size_t i = 0; i < events.size() && events[i].command != 0xFE; ++i) {
    // The count rises at each FD, even when this is not yet the wanted one. With {note, FD, note,
    // FD, FE}, measure 1 is found at the FD at index 1 and starts at index 2.
    if (events[i].command == 0xFD && ++boundaries == m) {
      return static_cast<int>(i + 1);
    }
    if (events[i].command == 0xFC && ++boundaries == m) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The RCP3.0 events of a track described in RCP terms: continuation runs carry five data
// bytes to an event (the run's end marked by a data byte F7 as in RCP).
std::vector<WideEvent> PackContinuations(const std::vector<WideEvent>& events,
                                         std::vector<std::vector<uint8_t>>& data) {
  // `out` and `data` grow together, one entry each per event, so data[i] belongs to out[i];
  // ordinary events get an empty entry to keep the indices aligned.
  std::vector<WideEvent> out;
  for (size_t i = 0; i < events.size();) {
    if (events[i].command != 0xF7) {
      out.push_back(events[i]);
      data.emplace_back();
      ++i;
      continue;
    }
    std::vector<uint8_t> run;
    bool ended = false;
    // The whole run is consumed even after its end mark, so bytes behind the first F7 are dropped.
    // Each RCP continuation yields two bytes, its gate and then its velocity.
    for (; i < events.size() && events[i].command == 0xF7; ++i) {
      for (uint8_t b : {static_cast<uint8_t>(events[i].gate), events[i].velocity}) {
        if (!ended) {
          run.push_back(b);
          ended = b == 0xF7;
        }
      }
    }
    for (size_t at = 0; at < run.size(); at += 5) {
      // Unused places in the last event are filled with F7. Three continuations holding 1 to 6
      // become {1,2,3,4,5} and {6,F7,F7,F7,F7}.
      std::vector<uint8_t> five(5, 0xF7);
      std::copy_n(run.begin() + at, std::min<size_t>(5, run.size() - at), five.begin());
      out.push_back({0xF7, 0, 0, 0});
      data.push_back(five);
    }
  }
  return out;
}

}  // namespace

const uint8_t SongBuilder::kRcp3Signature[32] = {
    'C', 'O', 'M', 'E', ' ', 'O', 'N', ' ', 'M', 'U', 'S', 'I', 'C', ' ', 'R', 'E',
    'C', 'O', 'M', 'P', 'O', 'S', 'E', 'R', ' ', 'R', 'C', 'P', '3', '.', '0', 0};

TrackBuilder& TrackBuilder::Events(std::initializer_list<Event> events) {
  return Events(std::vector<Event>(events));
}

// Clears raw_, so a track that had RawEvents before gets its end event again.
TrackBuilder& TrackBuilder::Events(const std::vector<Event>& events) {
  events_ = Widened(events);
  raw_ = false;
  return *this;
}

TrackBuilder& TrackBuilder::WideEvents(const std::vector<WideEvent>& events) {
  events_ = events;
  raw_ = false;
  return *this;
}

// Leaves raw_ as it is. The end event is only added in Complete(), so events can still be appended
// after Events(); if that list already held an End(), the new event lands behind it and a second
// end follows.
TrackBuilder& TrackBuilder::Add(Event e) {
  events_.push_back(Widened(e));
  return *this;
}

TrackBuilder& TrackBuilder::RawEvents(const std::vector<Event>& events) {
  events_ = Widened(events);
  raw_ = true;
  return *this;
}

// Works on a copy, so events_ never gains the end event. An empty track that is not raw yields a
// single FE, which makes 48 bytes in RCP form and 52 in RCP3.0 form.
std::vector<WideEvent> TrackBuilder::Complete() const {
  std::vector<WideEvent> events = events_;
  if (!raw_ &&
      (events.empty() || (events.back().command != 0xFE && events.back().command != 0xFF))) {
    events.push_back(Widened(End()));
  }
  return events;
}

// Layout: a 46-byte track header with a 32-bit size in front, then 6 bytes per event. The size
// counts events after packing, so PackContinuations has to run first. SizeWord() has no effect on
// this form.
std::vector<uint8_t> TrackBuilder::Rcp3Bytes(int trackNumber) const {
  std::vector<std::vector<uint8_t>> data;
  const std::vector<WideEvent> events = PackContinuations(Complete(), data);
  const size_t size = 46 + 6 * events.size();
  std::vector<uint8_t> out(size, 0);
  out[0] = static_cast<uint8_t>(size & 0xFF);
  out[1] = static_cast<uint8_t>((size >> 8) & 0xFF);
  out[2] = static_cast<uint8_t>((size >> 16) & 0xFF);
  out[3] = static_cast<uint8_t>(size >> 24);
  out[4] = static_cast<uint8_t>(trackNumber + 1);
  out[6] = channel_;
  out[7] = key_;
  out[8] = static_cast<uint8_t>(stepShift_);
  out[9] = mode_;
  PutText(out, 10, 36, comment_);
  for (size_t i = 0; i < events.size(); ++i) {
    const WideEvent& e = events[i];
    const size_t at = 46 + 6 * i;
    out[at] = e.command;
    // The five data bytes take the place of velocity, step and gate, so the normal fields must not
    // be written over them.
    if (e.command == 0xF7) {
      std::copy(data[i].begin(), data[i].end(), out.begin() + at + 1);
      continue;
    }
    // Velocity comes directly after the command here, whereas the RCP form puts it last.
    out[at + 1] = e.velocity;
    PutU16(out, at + 2, e.step);
    PutU16(out, at + 4, e.gate);
    if (e.command == 0xFC) {
      // The measure number in bytes 2-3, the link as the editor stores it: event number + 48.
      const int m = e.step | ((e.gate & 0x03) << 8);
      // Searches the packed list, because the link counts events as they are stored in this form.
      // A target at index 2 is written as 50; a measure that isn't found gives link 0.
      const int target = MeasureStart(events, m);
      out[at + 1] = 0;
      PutU16(out, at + 2, static_cast<uint16_t>(m));
      PutU16(out, at + 4, static_cast<uint16_t>(target < 0 ? 0 : target + 48));
    }
  }
  return out;
}

// Layout: a 44-byte track header, then 4 bytes per event. Same-measure events go out with the
// fields they were given, their links unresolved.
std::vector<uint8_t> TrackBuilder::Bytes(int trackNumber) const {
  std::vector<WideEvent> events = Complete();
  for (const WideEvent& e : events) {
    // Checked before anything is written, since the casts below would otherwise silently drop the
    // high bytes.
    if (e.step > 0xFF || e.gate > 0xFF) {
      throw std::logic_error("an RCP event holds 8-bit steps and gates only");
    }
  }
  size_t size = 44 + 4 * events.size();
  std::vector<uint8_t> out(size, 0);
  // An override changes only this word; the vector keeps its real length, so the next track still
  // follows directly after it.
  uint16_t word = hasSizeOverride_ ? sizeOverride_ : static_cast<uint16_t>(size);
  out[0] = static_cast<uint8_t>(word & 0xFF);
  out[1] = static_cast<uint8_t>(word >> 8);
  out[2] = static_cast<uint8_t>(trackNumber + 1);
  out[3] = 0;
  out[4] = channel_;
  out[5] = key_;
  // A negative shift is stored in two's complement: -1 becomes FF.
  out[6] = static_cast<uint8_t>(stepShift_);
  out[7] = mode_;
  std::fill(out.begin() + 8, out.begin() + 44, ' ');
  std::copy_n(comment_.begin(), std::min<size_t>(comment_.size(), 36), out.begin() + 8);
  for (size_t i = 0; i < events.size(); ++i) {
    out[44 + 4 * i] = events[i].command;
    out[45 + 4 * i] = static_cast<uint8_t>(events[i].step);
    out[46 + 4 * i] = static_cast<uint8_t>(events[i].gate);
    out[47 + 4 * i] = events[i].velocity;
  }
  return out;
}

// The 1414 bytes end with eight 48-byte user exclusive entries from offset 1030, each a 24-byte
// label and 24 data bytes. The timebase and tempo written here must match the defaults of
// timebase_ and tempo_, or the two forms of an untouched song would differ.
SongBuilder::SongBuilder() : header_(1414, 0) {
  std::copy(std::begin(kSignature), std::end(kSignature), header_.begin());
  std::fill(header_.begin() + 32, header_.begin() + 96, ' ');
  std::fill(header_.begin() + 96, header_.begin() + 432, ' ');
  header_[448] = 48;
  header_[449] = 120;
  for (int n = 0; n < 8; ++n) {
    header_[1054 + 48 * n] = 0xF7;  // empty user exclusives
  }
}

// The full text is kept besides the 64 header bytes, because the RCP3.0 title field holds 128.
SongBuilder& SongBuilder::Title(const std::string& bytes) {
  title_ = bytes;
  std::fill(header_.begin() + 32, header_.begin() + 96, ' ');
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 64), header_.begin() + 32);
  return *this;
}

// `line` runs from 0 to 11. The RCP header takes 28 bytes of it, the RCP3.0 form 30.
SongBuilder& SongBuilder::MemoLine(int line, const std::string& bytes) {
  memo_[line] = bytes;
  auto start = header_.begin() + 96 + 28 * line;
  std::fill(start, start + 28, ' ');
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 28), start);
  return *this;
}

// The two bytes lie apart: 480 puts E0 at 448 and 01 at 487.
SongBuilder& SongBuilder::Timebase(uint16_t ticksPerQuarter) {
  timebase_ = ticksPerQuarter;
  header_[448] = static_cast<uint8_t>(ticksPerQuarter & 0xFF);
  header_[487] = static_cast<uint8_t>(ticksPerQuarter >> 8);
  return *this;
}

SongBuilder& SongBuilder::Tempo(uint8_t bpm) {
  tempo_ = bpm;
  header_[449] = bpm;
  return *this;
}

SongBuilder& SongBuilder::PlayBias(uint8_t bias) {
  playBias_ = bias;
  header_[453] = bias;
  return *this;
}

SongBuilder& SongBuilder::TimeSignature(uint8_t beats, uint8_t beatUnit) {
  beats_ = beats;
  beatUnit_ = beatUnit;
  header_[450] = beats;
  header_[451] = beatUnit;
  return *this;
}

SongBuilder& SongBuilder::Key(uint8_t keyByte) {
  key_ = keyByte;
  header_[452] = keyByte;
  return *this;
}

// Call it before Track() for tracks 18 to 35, which are refused until the count is 36.
SongBuilder& SongBuilder::TrackCount(int tracks) {
  if (tracks != 18 && tracks != 36) {
    throw std::logic_error("songs hold 18 or 36 tracks");
  }
  trackCount_ = tracks;
  header_[486] = tracks == 36 ? 36 : 0;
  return *this;
}

// Must come after TrackCount(), which rewrites the same byte and would set it back to 0 for 18
// tracks.
SongBuilder& SongBuilder::StoreTrackCount() {
  header_[486] = static_cast<uint8_t>(trackCount_);
  return *this;
}

SongBuilder& SongBuilder::Cm6File(const std::string& name) {
  cm6_ = name;
  PutName(header_, 454, name);
  return *this;
}

SongBuilder& SongBuilder::GsdFile(const std::string& name) {
  gsd_ = name;
  PutName(header_, 470, name);
  return *this;
}

// Kept as a member only, as the RCP header built here has no field for it; BuildRcp3 writes it.
SongBuilder& SongBuilder::GsdFileB(const std::string& name) {
  gsdB_ = name;
  return *this;
}

// `n` runs from 0 to 7. Data shorter than the 24-byte field is followed by zeros, which also
// replace the F7 the constructor put there.
SongBuilder& SongBuilder::UserExclusive(int n, const std::vector<uint8_t>& data) {
  userExclusive_[n] = data;
  auto start = header_.begin() + 1054 + 48 * n;
  std::fill(start, start + 24, 0);
  std::copy_n(data.begin(), std::min<size_t>(data.size(), 24), start);
  return *this;
}

SongBuilder& SongBuilder::UserExclusiveLabel(int n, const std::string& bytes) {
  userExclusiveLabel_[n] = bytes;
  auto start = header_.begin() + 1030 + 48 * n;
  std::fill(start, start + 24, ' ');
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 24), start);
  return *this;
}

// The reference points into this builder and is valid as long as the builder lives.
TrackBuilder& SongBuilder::Track(int t) {
  if (t < 0 || t >= trackCount_) {
    throw std::logic_error("no such track");
  }
  return tracks_[t];
}

// Throws std::logic_error through Bytes() if a track in use holds a step or gate above 255.
std::vector<uint8_t> SongBuilder::Build() const {
  std::vector<uint8_t> out = header_;
  for (int t = 0; t < trackCount_; ++t) {
    std::vector<uint8_t> bytes = tracks_[t].Bytes(t);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::vector<uint8_t> SongBuilder::BuildRcp3() const {
  // The header ends where the eight 48-byte user exclusive entries from 2840 end: 2840 + 384 =
  // 3224. Fields not written below stay zero.
  std::vector<uint8_t> out(3224, 0);
  std::copy(std::begin(kRcp3Signature), std::end(kRcp3Signature), out.begin());
  PutText(out, 32, 128, title_);
  for (int line = 0; line < 12; ++line) {
    PutText(out, 160 + 30 * line, 30, memo_[line]);
  }
  PutU16(out, 520, static_cast<uint16_t>(trackCount_));
  PutU16(out, 522, timebase_);
  PutU16(out, 524, tempo_);
  out[526] = beats_;
  out[527] = beatUnit_;
  out[528] = key_;
  out[529] = playBias_;
  std::fill(out.begin() + 536, out.begin() + 552, 0x40);
  PutName(out, 664, gsd_);
  PutName(out, 680, gsdB_);
  PutName(out, 696, cm6_);
  for (int n = 0; n < 8; ++n) {
    // RCP3.0 entries: a 23-byte label, then 25 data bytes.
    const size_t entry = 2840 + 48 * n;
    if (!userExclusiveLabel_[n].empty()) {
      PutText(out, entry, 23, userExclusiveLabel_[n]);
    }
    // An entry without data holds just this end mark. Given data first clears all 25 bytes, so the
    // mark doesn't survive behind it.
    out[entry + 23] = 0xF7;
    if (!userExclusive_[n].empty()) {
      std::fill(out.begin() + entry + 23, out.begin() + entry + 48, 0);
      std::copy_n(userExclusive_[n].begin(), std::min<size_t>(userExclusive_[n].size(), 25),
                  out.begin() + entry + 23);
    }
  }
  for (int t = 0; t < trackCount_; ++t) {
    std::vector<uint8_t> bytes = tracks_[t].Rcp3Bytes(t);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The same name used twice in one process overwrites the earlier file.
std::string SongBuilder::WriteTemp(const std::string& name) const {
  return WriteTempFile(name + ".rcp", Build());
}

std::string SongBuilder::WriteTempRcp3(const std::string& name) const {
  return WriteTempFile(name + (trackCount_ == 36 ? ".g36" : ".g18"), BuildRcp3());
}

namespace {

// Removes the process's folder at exit; a forked child that exits normally leaves it to its
// parent.
struct ProcessFolder {
  // Initialized before the constructor body runs, which needs it for the folder name. It also lets
  // the destructor tell the creating process from a forked child that inherited the object.
  pid_t owner = ::getpid();
  std::filesystem::path path;
  ProcessFolder() {
    const char* base = std::getenv("TEST_TMPDIR");
    path = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    path /= "taktor-tests-" + std::to_string(owner);
    // Accepts a folder that already exists, such as one left by a killed process with the same id.
    std::filesystem::create_directories(path);
  }
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;
  ~ProcessFolder() {
    if (::getpid() == owner) {
      std::error_code ignored;
      // The error_code overload doesn't report file system errors by throwing; an exception
      // leaving a destructor would end the program.
      std::filesystem::remove_all(path, ignored);
    }
  }
};

}  // namespace

std::string ProcessTempFolder() {
  // A function-local static: the folder is made on the first call and removed during normal exit.
  // An abort or _exit skips the destructor and leaves it behind.
  static const ProcessFolder folder;
  return folder.path.string();
}

std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  return WriteFileAt((std::filesystem::path(ProcessTempFolder()) / name).string(), bytes);
}

std::string MakeTempFolder(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(ProcessTempFolder()) / name;
  // Empties a folder left by an earlier call with the same name, so files written there before are
  // lost.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Truncates an existing file. The parent folder must exist; if the file can't be opened,
// std::runtime_error is thrown. Empty `bytes` still creates an empty file.
std::string WriteFileAt(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    throw std::runtime_error("cannot write " + path);
  }
  if (!bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  }
  std::fclose(f);
  return path;
}

size_t ControlFileBuilder::SizeOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kCm6:
      return 0x5849;
    case ControlKind::kMt32:
      return 0x4FE0;
    case ControlKind::kGsd:
      return 0xA71;
  }
  return 0;
}

// The order matters: the pattern covers the whole file, then the first 0x20 bytes are zeroed, then
// the two texts are laid over them. The pattern is thus first visible at 0x20, with 32 * 37 + 11 =
// 1195, masked to 0x2B. It repeats every 128 bytes, so a value identifies its offset only within
// such a span.
ControlFileBuilder::ControlFileBuilder(ControlKind kind) : bytes_(SizeOf(kind)) {
  for (size_t i = 0; i < bytes_.size(); ++i) {
    bytes_[i] = PatternAt(i);
  }
  std::fill(bytes_.begin(), bytes_.begin() + 0x20, 0);
  const std::string maker = "COME ON MUSIC";
  std::copy(maker.begin(), maker.end(), bytes_.begin());
  const std::string signature = kind == ControlKind::kCm6    ? "R CM-64"
                                : kind == ControlKind::kMt32 ? "R MT-32"
                                                             : "GS CONTROL 1.0";
  // The GSD text starts two bytes earlier than the others, at 0x0E, right after the 13-byte maker
  // text and one zero.
  std::copy(signature.begin(), signature.end(),
            bytes_.begin() + (kind == ControlKind::kGsd ? 0x0E : 0x10));
}

// Writing past the end lengthens the file; a gap between the old end and `offset` is filled with
// zeros, not with the pattern.
ControlFileBuilder& ControlFileBuilder::Set(size_t offset, const std::vector<uint8_t>& bytes) {
  if (offset + bytes.size() > bytes_.size()) {
    bytes_.resize(offset + bytes.size());
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return *this;
}

// Bytes added by lengthening are zeros. Cutting short and then lengthening doesn't bring the
// earlier contents back.
ControlFileBuilder& ControlFileBuilder::Size(size_t bytes) {
  bytes_.resize(bytes);
  return *this;
}

// `folder` must already exist, for example from MakeTempFolder().
std::string ControlFileBuilder::WriteIn(const std::string& folder, const std::string& name) const {
  return WriteFileAt(folder + "/" + name, bytes_);
}

}  // namespace taktor::test
