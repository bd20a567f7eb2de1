// Composes RCP song files in a few lines, so that every test fixture is made by code.
//
//   SongBuilder song;
//   song.Timebase(48).Tempo(120);
//   song.Track(0).Channel(0).Events({Note(60, 48, 40, 100), End()});
//   std::string path = song.WriteTemp("eight-notes");
#pragma once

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
  // Writes the events exactly as given (no end event appended).
  TrackBuilder& RawEvents(const std::vector<Event>& events);
  // Overrides the size word (for malformed fixtures).
  TrackBuilder& SizeWord(uint16_t size) {
    sizeOverride_ = size;
    hasSizeOverride_ = true;
    return *this;
  }

  std::vector<uint8_t> Bytes(int trackNumber) const;

 private:
  uint8_t channel_ = 0;
  uint8_t key_ = 0;
  int8_t stepShift_ = 0;
  uint8_t mode_ = 0;
  std::string comment_;
  std::vector<Event> events_;
  bool raw_ = false;
  bool hasSizeOverride_ = false;
  uint16_t sizeOverride_ = 0;
};

class SongBuilder {
 public:
  SongBuilder();
  SongBuilder& Title(const std::string& bytes);  // bytes as stored (Shift-JIS for Japanese)
  SongBuilder& MemoLine(int line, const std::string& bytes);
  SongBuilder& Timebase(uint8_t ticksPerQuarter);
  SongBuilder& Tempo(uint8_t bpm);
  SongBuilder& PlayBias(uint8_t bias);
  // User exclusive entry n (0..7): data bytes without the leading F0 (end them with F7 or not).
  SongBuilder& UserExclusive(int n, const std::vector<uint8_t>& data);
  // The 24-byte label of user exclusive entry n (kept, never interpreted).
  SongBuilder& UserExclusiveLabel(int n, const std::string& bytes);
  TrackBuilder& Track(int t);  // 0..17; unused tracks hold only an end event

  std::vector<uint8_t> Build() const;
  // Writes the song to a fresh file in the test's temporary folder; returns its path.
  std::string WriteTemp(const std::string& name) const;

  static const uint8_t kSignature[32];

 private:
  std::vector<uint8_t> header_;
  TrackBuilder tracks_[18];
};

// Writes bytes to a fresh file in the temporary folder; returns the path.
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace taktor::test
