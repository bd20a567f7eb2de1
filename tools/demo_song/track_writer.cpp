// Writes the events of one track bar by bar.
#include "tools/demo_song/track_writer.h"

#include <sstream>
#include <stdexcept>

namespace taktor::tools {
namespace {

int LengthOf(const std::string& code) {
  if (code == "w") {
    return kWhole;
  }
  if (code == "dh") {
    return kDottedHalf;
  }
  if (code == "h") {
    return kHalf;
  }
  if (code == "dq") {
    return kDottedQuarter;
  }
  if (code == "q") {
    return kQuarter;
  }
  if (code == "e") {
    return kEighth;
  }
  throw std::invalid_argument("unknown length " + code);
}

// Values above 255 wrap, so callers keep steps and gates within a byte; a whole note's 192 fits.
uint8_t Byte(int value) {
  return static_cast<uint8_t>(value);
}

}  // namespace

int Key(const std::string& name) {
  // Semitones above C, indexed by letter, which has to be a capital A to G. "F#5" gives 5 + 1 = 6
  // and then 12 x 6 + 6 = 78; "Bb2" gives 12 x 3 + 10 = 46.
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  size_t at = 0;
  int key = kSemitone[name.at(at++) - 'A'];
  if (name.at(at) == '#') {
    ++key;
    ++at;
  } else if (name.at(at) == 'b') {
    --key;
    ++at;
  }
  int octave = std::stoi(name.substr(at));
  return 12 * (octave + 1) + key;
}

void TrackWriter::PayMeasureEnd() {
  if (measureEndOwed_) {
    events_.push_back(test::MeasureEnd());
    measureEndOwed_ = false;
    ++boundaries_;
  }
}

void TrackWriter::Add(test::Event event) {
  PayMeasureEnd();
  events_.push_back(event);
}

void TrackWriter::Rest(int ticks) {
  while (ticks > 0) {
    // An event's step is one byte, so long rests are split: 500 becomes 240, 240 and 20.
    int step = ticks > 240 ? 240 : ticks;
    Add(test::Note(0, Byte(step), 0, 0));
    ticks -= step;
  }
}

void TrackWriter::Note(int key, int length, int gate, int velocity) {
  Add(test::Note(Byte(key), Byte(length), Byte(gate), Byte(velocity)));
}

void TrackWriter::Chord(const std::vector<int>& keys, int length, int gate, int velocity) {
  for (size_t i = 0; i < keys.size(); ++i) {
    // Only the last key carries the length; the others step 0, so all start on the same tick.
    Note(keys[i], i + 1 == keys.size() ? length : 0, gate, velocity);
  }
}

void TrackWriter::Melody(const std::string& bar, int velocity, int legato) {
  std::istringstream tokens(bar);
  std::string token;
  int total = 0;
  while (tokens >> token) {
    size_t slash = token.find('/');
    std::string pitch = token.substr(0, slash);
    int length = LengthOf(token.substr(slash + 1));
    total += length;
    if (pitch == "r") {
      Rest(length);
    } else {
      Note(Key(pitch), length, length * legato / 100, velocity);
    }
  }
  // The check runs after the notes are added, so the bad bar's events stay in the track when it
  // throws.
  if (total != kBar) {
    throw std::invalid_argument("bar of " + std::to_string(total) + " ticks: " + bar);
  }
}

void TrackWriter::EndBar() {
  measureEndOwed_ = true;
}

void TrackWriter::LoopStart() {
  events_.push_back(test::LoopStart());
  PayMeasureEnd();
}

void TrackWriter::LoopEnd(uint8_t count) {
  events_.push_back(test::LoopEnd(count));
}

void TrackWriter::SameMeasure(int measure) {
  PayMeasureEnd();
  events_.push_back(test::SameMeasure(static_cast<uint16_t>(measure)));
  // The reference takes the place of a bar and its measure end, so it counts as a boundary itself.
  ++boundaries_;
}

std::vector<test::Event> TrackWriter::Finish() {
  // Writes a measure end only if the last bar was closed with EndBar().
  PayMeasureEnd();
  return events_;
}

}  // namespace taktor::tools
