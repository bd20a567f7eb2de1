// Header fields of RCP and RCP3.0 songs.
#include "engine/song/song_header.h"

namespace taktor::engine {
namespace {

// Picks between two header layouts by `song.format` and reads or writes fields in place in the
// header copy. `song.format` must therefore be set before any of these calls. The pointers handed
// out lead into `song.header`, so they last only as long as the SongBlock.
bool IsRcp3(const SongBlock& song) {
  return song.format == SONG_FORMAT_RCP3;
}

}  // namespace

HeaderText SongHeaderText(const SongBlock& song) {
  if (IsRcp3(song)) {
    return {song.header + kRcp3TitleOffset, kRcp3TitleSize, song.header + kRcp3MemoOffset, 30};
  }
  return {song.header + kTitleOffset, kTitleSize, song.header + kMemoOffset, 28};
}

uint16_t HeaderTimebase(const SongBlock& song) {
  if (IsRcp3(song)) {
    return ReadU16(song.header + kRcp3TimebaseOffset);
  }
  // High byte 1 and low byte 224 give 256 + 224 = 480.
  return static_cast<uint16_t>(song.header[kTimebaseHighOffset] << 8 |
                               song.header[kTimebaseOffset]);
}

uint16_t HeaderTempo(const SongBlock& song) {
  return IsRcp3(song) ? ReadU16(song.header + kRcp3TempoOffset) : song.header[kTempoOffset];
}

void StoreHeaderTempo(SongBlock& song, uint16_t bpm) {
  if (IsRcp3(song)) {
    WriteU16(song.header + kRcp3TempoOffset, bpm);
  } else {
    // One byte holds the tempo here, so only a bpm up to 255 reads back unchanged.
    song.header[kTempoOffset] = static_cast<uint8_t>(bpm & 0xFF);
  }
}

int HeaderPlayBias(const SongBlock& song) {
  if (IsRcp3(song)) {
    // The cast makes 0xFE mean -2; the RCP branch below returns 254 for the same byte.
    return static_cast<int8_t>(song.header[kRcp3PlayBiasOffset]);
  }
  return song.header[kPlayBiasOffset];
}

uint8_t HeaderBeats(const SongBlock& song) {
  return song.header[IsRcp3(song) ? kRcp3TimeSignatureOffset : kTimeSignatureOffset];
}

uint8_t HeaderBeatUnit(const SongBlock& song) {
  return song.header[(IsRcp3(song) ? kRcp3TimeSignatureOffset : kTimeSignatureOffset) + 1];
}

TimeSignature SongTimeSignature(const SongBlock& song) {
  const uint8_t beats = HeaderBeats(song);
  const uint8_t unit = HeaderBeatUnit(song);
  // Zero is tested apart because 0 & 255 is also 0. Unit 8 passes (8 & 7 = 0), 6 does not (6 & 5 =
  // 4).
  const bool powerOfTwo = unit != 0 && (unit & (unit - 1)) == 0;
  if (beats == 0 || !powerOfTwo) {
    return {4, 4};
  }
  return {beats, unit};
}

uint8_t HeaderKey(const SongBlock& song) {
  return song.header[IsRcp3(song) ? kRcp3KeyOffset : kKeyOffset];
}

const uint8_t* UserExclusiveData(const SongBlock& song, int n) {
  const size_t entries = IsRcp3(song) ? kRcp3UserExclusiveOffset : kUserExclusiveOffset;
  // Data fills the end of its 48-byte entry: for n = 2 it starts 96 + 24 = 120 bytes in, or 96 +
  // 23 = 119 in RCP3.0.
  return song.header + entries + 48 * n + (48 - UserExclusiveDataSize(song));
}

size_t UserExclusiveDataSize(const SongBlock& song) {
  return IsRcp3(song) ? 25 : 24;
}

int HeaderControlFiles(const SongBlock& song, ControlFileName out[3]) {
  if (IsRcp3(song)) {
    out[0] = {CONTROL_CM6, 0, song.header + kRcp3Cm6NameOffset};
    out[1] = {CONTROL_GSD, 0, song.header + kRcp3GsdNameOffset};
    out[2] = {CONTROL_GSD, 1, song.header + kRcp3GsdNameBOffset};
    return 3;
  }
  // `out[2]` stays unwritten here, so the returned count bounds what may be read.
  out[0] = {CONTROL_CM6, 0, song.header + kCm6NameOffset};
  out[1] = {CONTROL_GSD, 0, song.header + kGsdNameOffset};
  return 2;
}

}  // namespace taktor::engine
