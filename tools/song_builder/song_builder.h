// Composes song files in a few lines, so that every test fixture, the demo song and the fuzz
// seeds are made by code. It keeps the fixtures' namespace (taktor::test), which the tests use
// unqualified.
//
//   SongBuilder song;
//   song.Timebase(48).Tempo(120);
//   song.Track(0).Channel(0).Events({Note(60, 48, 40, 100), End()});
//   std::string path = song.WriteTemp("eight-notes");
//
// One description can be written in every stored form: Build() writes an RCP file (18 tracks,
// or 36 after TrackCount(36)), BuildRcp3() an RCP3.0 file (G18/G36) of the same song. The
// RCP3.0 writer stores events in their 6-byte form, packs the data of continuation (F7) runs
// five bytes to an event, and resolves same-measure links as the editor does (event number +
// 48).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace taktor::test {

struct Event {
  uint8_t command, step, gate, velocity;
};

inline Event Note(uint8_t key, uint8_t step, uint8_t gate, uint8_t velocity) {
  return {key, step, gate, velocity};
}
inline Event Cmd(uint8_t command, uint8_t step = 0, uint8_t p1 = 0, uint8_t p2 = 0) {
  return {command, step, p1, p2};
}
inline Event End() {
  return {0xFE, 0, 0, 0};
}
inline Event MeasureEnd() {
  return {0xFD, 0, 0, 0};
}
inline Event LoopStart() {
  return {0xF9, 0, 0, 0};
}
inline Event LoopEnd(uint8_t count) {
  return {0xF8, count, 0, 0};
}
// Same-measure reference to measure m, link unresolved.
inline Event SameMeasure(uint16_t m) {
  return {0xFC, static_cast<uint8_t>(m & 0xFF), static_cast<uint8_t>((m >> 8) & 0x03), 0};
}
inline Event Tempo(uint8_t ratio, uint8_t step = 0, uint8_t perTick = 0) {
  return {0xE7, step, ratio, perTick};
}
inline Event ControlChange(uint8_t controller, uint8_t value, uint8_t step = 0) {
  return {0xEB, step, controller, value};
}

// An event with a 16-bit step and gate, which only the RCP3.0 form stores.
struct WideEvent {
  uint8_t command;
  uint16_t step, gate;
  uint8_t velocity;
};
inline WideEvent WideNote(uint8_t key, uint16_t step, uint16_t gate, uint8_t velocity) {
  return {key, step, gate, velocity};
}

class TrackBuilder {
 public:
  TrackBuilder& Channel(uint8_t channelByte) {
    channel_ = channelByte;
    return *this;
  }
  TrackBuilder& Key(uint8_t keyByte) {
    key_ = keyByte;
    return *this;
  }
  TrackBuilder& StepShift(int8_t shift) {
    stepShift_ = shift;
    return *this;
  }
  TrackBuilder& Mode(uint8_t mode) {
    mode_ = mode;
    return *this;
  }
  TrackBuilder& Muted() {
    mode_ |= 1;
    return *this;
  }
  TrackBuilder& Comment(const std::string& text) {
    comment_ = text;
    return *this;
  }
  // Replaces the events; an end event is appended unless the list already ends with FE or FF.
  TrackBuilder& Events(std::initializer_list<Event> events);
  TrackBuilder& Events(const std::vector<Event>& events);
  TrackBuilder& Add(Event e);
  // Events with 16-bit steps and gates (an end event is appended as by Events); only the
  // RCP3.0 form can be built from a track with values above 255.
  TrackBuilder& WideEvents(const std::vector<WideEvent>& events);
  // Writes the events exactly as given (no end event appended).
  TrackBuilder& RawEvents(const std::vector<Event>& events);
  // Overrides the size word (for malformed fixtures).
  TrackBuilder& SizeWord(uint16_t size) {
    sizeOverride_ = size;
    hasSizeOverride_ = true;
    return *this;
  }

  std::vector<uint8_t> Bytes(int trackNumber) const;
  std::vector<uint8_t> Rcp3Bytes(int trackNumber) const;

 private:
  std::vector<WideEvent> Complete() const;

  uint8_t channel_ = 0;
  uint8_t key_ = 0;
  int8_t stepShift_ = 0;
  uint8_t mode_ = 0;
  std::string comment_;
  std::vector<WideEvent> events_;
  bool raw_ = false;
  bool hasSizeOverride_ = false;
  uint16_t sizeOverride_ = 0;
};

class SongBuilder {
 public:
  SongBuilder();
  SongBuilder& Title(const std::string& bytes);  // bytes as stored (Shift-JIS for Japanese)
  SongBuilder& MemoLine(int line, const std::string& bytes);
  SongBuilder& Timebase(uint16_t ticksPerQuarter);  // RCP: low byte at 448, high byte at 487
  SongBuilder& Tempo(uint8_t bpm);
  SongBuilder& PlayBias(uint8_t bias);
  SongBuilder& TimeSignature(uint8_t beats, uint8_t beatUnit);
  SongBuilder& Key(uint8_t keyByte);
  // 18 (the default) or 36 tracks. An RCP file of 18 tracks leaves the count byte 0, as the
  // oldest files do, unless StoreTrackCount() says to write it.
  SongBuilder& TrackCount(int tracks);
  SongBuilder& StoreTrackCount();
  // Names of the control files the song asks for (8.3 names, padded with NUL).
  SongBuilder& Cm6File(const std::string& name);
  SongBuilder& GsdFile(const std::string& name);   // port A
  SongBuilder& GsdFileB(const std::string& name);  // port B: RCP3.0 only
  // User exclusive entry n (0..7): data bytes without the leading F0 (end them with F7 or not);
  // an RCP file keeps 24 of them, an RCP3.0 file 25.
  SongBuilder& UserExclusive(int n, const std::vector<uint8_t>& data);
  // The label of user exclusive entry n (kept, never interpreted): 24 bytes in an RCP file, 23
  // in an RCP3.0 file.
  SongBuilder& UserExclusiveLabel(int n, const std::string& bytes);
  TrackBuilder& Track(int t);  // 0..17 (0..35 with 36 tracks); unused tracks hold only an end

  std::vector<uint8_t> Build() const;  // RCP
  std::vector<uint8_t> BuildRcp3() const;
  // Writes the song to a fresh file in the test's temporary folder; returns its path.
  std::string WriteTemp(const std::string& name) const;
  std::string WriteTempRcp3(const std::string& name) const;  // name + ".g36" (or ".g18")

  static const uint8_t kSignature[32];
  static const uint8_t kRcp3Signature[32];

 private:
  std::vector<uint8_t> header_;  // the RCP header
  std::string title_;
  std::string memo_[12];
  std::vector<uint8_t> userExclusive_[8];
  std::string userExclusiveLabel_[8];
  uint16_t timebase_ = 48;
  uint8_t tempo_ = 120;
  uint8_t playBias_ = 0;
  uint8_t beats_ = 0, beatUnit_ = 0, key_ = 0;
  std::string cm6_, gsd_, gsdB_;
  int trackCount_ = 18;
  TrackBuilder tracks_[36];
};

// This process's own folder in the temporary folder ($TEST_TMPDIR, else the system's), made on
// first use and removed with everything in it when the process that made it exits.
std::string ProcessTempFolder();
// Writes bytes to a fresh file in the temporary folder; returns the path.
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes);
// A fresh, empty folder in the temporary folder (for a song and the files beside it).
std::string MakeTempFolder(const std::string& name);
// Writes bytes to `path`; returns it.
std::string WriteFileAt(const std::string& path, const std::vector<uint8_t>& bytes);

// A control file as the module set-up tools write it: "COME ON MUSIC", the signature of its
// kind, then its memory images. Unless set, the byte at offset i is the 7-bit value
// PatternAt(i), so that a test can tell which file byte a message carries.
enum class ControlKind { kCm6, kMt32, kGsd };
class ControlFileBuilder {
 public:
  explicit ControlFileBuilder(ControlKind kind);
  ControlFileBuilder& Set(size_t offset, const std::vector<uint8_t>& bytes);
  ControlFileBuilder& Size(size_t bytes);  // cut short or lengthened (malformed fixtures)
  std::vector<uint8_t> Build() const { return bytes_; }
  // Writes the file as `name` in `folder`; returns its path.
  std::string WriteIn(const std::string& folder, const std::string& name) const;

  static uint8_t PatternAt(size_t offset) {
    return static_cast<uint8_t>((offset * 37 + 11) & 0x7F);
  }
  static size_t SizeOf(ControlKind kind);  // 0x5849, 0x4FE0, 0xA71

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace taktor::test
