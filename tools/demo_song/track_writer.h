// Writes the events of one track bar by bar: notes, rests, chords, loops and same-measure
// references, with the measure end of each bar placed so that loops repeat whole bars.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/song_builder/song_builder.h"

namespace taktor::tools {

// Note lengths in ticks at timebase 48.
constexpr int kEighth = 24;
constexpr int kQuarter = 48;
constexpr int kDottedQuarter = 72;
constexpr int kHalf = 96;
constexpr int kDottedHalf = 144;
constexpr int kWhole = 192;
constexpr int kBar = kWhole;

// MIDI key number of a note name such as "C4" (60), "F#5" or "Bb2".
int Key(const std::string& name);

class TrackWriter {
 public:
  // Any event; a measure end still owed by the previous bar goes first.
  void Add(test::Event event);
  // Silence of `ticks` (notes with velocity 0).
  void Rest(int ticks);
  void Note(int key, int length, int gate, int velocity);
  // All keys sound together for `length`.
  void Chord(const std::vector<int>& keys, int length, int gate, int velocity);
  // A bar written as "F#5/q E5/e D5/e A4/h" (lengths w, dh, h, dq, q, e; "r" rests), each
  // note sounding for `legato` percent of its length.
  void Melody(const std::string& bar, int velocity, int legato = 90);
  // Closes the bar; its measure end is written before whatever comes next.
  void EndBar();
  // A loop of whole bars starts with the next bar. The loop start goes before the owed measure
  // end, so that each repeat begins by ending the loop's last bar.
  void LoopStart();
  // The loop ends with the bar just closed (its measure end follows the loop end).
  void LoopEnd(uint8_t count);
  // Plays measure `measure` of this track here, as one bar.
  void SameMeasure(int measure);

  // Number of the measure the next bar starts (measure ends and references counted so far).
  int NextMeasure() const { return boundaries_ + (measureEndOwed_ ? 1 : 0); }
  std::vector<test::Event> Finish();

 private:
  void PayMeasureEnd();

  std::vector<test::Event> events_;
  bool measureEndOwed_ = false;
  int boundaries_ = 0;
};

}  // namespace taktor::tools
