/*
 * Turns a song's packed time signature, key and format facts into short display strings.
 */
#include "player/core/preview/song_facts.h"

namespace taktor::player {

// 0x0608 splits into 6 and 8 and gives "6/8"; the low byte is printed as stored.
std::string TimeSignatureText(uint16_t signature) {
  if (signature == 0) {
    return {};
  }
  return std::to_string(signature >> 8) + "/" + std::to_string(signature & 0xFF);
}

std::string KeyText(uint8_t key) {
  // By the number of accidentals, 0-7.
  static const char* const kMajorSharps[] = {"C", "G", "D", "A", "E", "B", "F#", "C#"};
  static const char* const kMajorFlats[] = {"C", "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};
  static const char* const kMinorSharps[] = {"A", "E", "B", "F#", "C#", "G#", "D#", "A#"};
  static const char* const kMinorFlats[] = {"A", "D", "G", "C", "F", "Bb", "Eb", "Ab"};
  // The mask keeps the index within the eight names of a table. Key 0x0B has count 3 and the flats
  // bit, giving "Eb major"; 0x1B adds the minor bit, giving "C minor".
  const int count = key & 0x07;
  const bool flats = (key & 0x08) != 0;
  const bool minor = (key & 0x10) != 0;
  const char* const* names =
      minor ? (flats ? kMinorFlats : kMinorSharps) : (flats ? kMajorFlats : kMajorSharps);
  return std::string(names[count]) + (minor ? " minor" : " major");
}

std::string FormatText(bool rcp3, int trackCount) {
  return std::string(rcp3 ? "RCP3.0" : "RCP") + ", " + std::to_string(trackCount) + " tracks";
}

}  // namespace taktor::player
