// The fields of a loaded song's header, wherever its format keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_state.h"

namespace taktor::engine {

// RCP3.0 header offsets.
constexpr size_t kRcp3TitleOffset = 32;
constexpr size_t kRcp3TitleSize = 128;
constexpr size_t kRcp3MemoOffset = 160;
constexpr size_t kRcp3TrackCountOffset = 520;
constexpr size_t kRcp3TimebaseOffset = 522;
constexpr size_t kRcp3TempoOffset = 524;
constexpr size_t kRcp3TimeSignatureOffset = 526;
constexpr size_t kRcp3KeyOffset = 528;
constexpr size_t kRcp3PlayBiasOffset = 529;
constexpr size_t kRcp3GsdNameOffset = 664;   // port A
constexpr size_t kRcp3GsdNameBOffset = 680;  // port B
constexpr size_t kRcp3Cm6NameOffset = 696;
constexpr size_t kRcp3UserExclusiveOffset = 2840;
constexpr size_t kMemoLines = 12;
constexpr size_t kControlFileNameSize = 16;

// Where the text fields are and how long they are.
struct HeaderText {
  const uint8_t* title;
  size_t titleSize;  // 64, or 128 in RCP3.0 files
  const uint8_t* memo;
  size_t memoLineSize;  // 28, or 30 in RCP3.0 files (12 lines either way)
};
HeaderText SongHeaderText(const SongBlock& song);

// Ticks per quarter note: RCP files keep the high byte apart from the low one.
uint16_t HeaderTimebase(const SongBlock& song);
uint16_t HeaderTempo(const SongBlock& song);
// Writes a new song tempo into the header copy (never into the file).
void StoreHeaderTempo(SongBlock& song, uint16_t bpm);
// Semitones added to every track that is transposed: unsigned in RCP files, signed in RCP3.0.
int HeaderPlayBias(const SongBlock& song);
// The time signature as stored: numerator, denominator (a power of two in sound files).
uint8_t HeaderBeats(const SongBlock& song);
uint8_t HeaderBeatUnit(const SongBlock& song);
// The time signature a player shows and writes out: the stored one, or 4/4 when it cannot be
// (no beats, or a beat unit that is not a power of two).
struct TimeSignature {
  uint8_t beats;
  uint8_t beatUnit;
};
TimeSignature SongTimeSignature(const SongBlock& song);
// Key: bits 0-2 accidentals, bit 3 flats, bit 4 minor.
uint8_t HeaderKey(const SongBlock& song);
// The data bytes of user exclusive entry n (0..7): each entry holds a label and then its data,
// 24 + 24 bytes in RCP files, 23 + 25 in RCP3.0 files.
const uint8_t* UserExclusiveData(const SongBlock& song, int n);
size_t UserExclusiveDataSize(const SongBlock& song);

// Control files a song names, with the port whose modules they set up.
enum ControlFileKind : uint8_t { CONTROL_CM6 = 0, CONTROL_GSD = 1 };
struct ControlFileName {
  ControlFileKind kind;
  uint8_t port;         // 0 = A, 1 = B
  const uint8_t* name;  // kControlFileNameSize bytes, padded with NUL or blanks
};
// The names the header holds (named or not): 2 in RCP files, 3 in RCP3.0 files.
int HeaderControlFiles(const SongBlock& song, ControlFileName out[3]);

}  // namespace taktor::engine
