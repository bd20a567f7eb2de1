// What the open dialog shows of a file before it is chosen: the title and memo of a song, read
// from its header alone, or the title of a queue file.
#pragma once

#include <string>

namespace taktor::player {

enum class PreviewKind {
  kNone,   // neither a song nor a queue file, or a file that is not there or not a regular file
  kSong,   // a song file: by its signature, or a ".rcp" file whose signature is not known
  kQueue,  // a queue file (".rcq")
};

enum class SongFormat {
  kUnknown,  // a ".rcp" file without a known signature: read as an RCP header all the same
  kRcp,      // "RCM-PC98V2.0(C)COME ON MUSIC": 18 or 36 tracks
  kRcp3,     // "COME ON MUSIC RECOMPOSER RCP3.0": 18 or 36 tracks
};

struct SongPreview {
  PreviewKind kind = PreviewKind::kNone;
  SongFormat format = SongFormat::kUnknown;
  int trackCount = 0;  // 18 or 36; 0 when the header does not say (short file, unknown form)
  // The bytes as stored (code page 932, blank-padded): the title (64 bytes, 128 in RCP3.0), the
  // memo (12 lines of memoLineSize bytes, no separators). Both empty when the file is shorter
  // than its header or cannot be read; the title of a queue file is its marker line's.
  std::string title;
  std::string memo;
  int memoLineSize = 28;  // 28, or 30 in RCP3.0
};

inline constexpr int kPreviewMemoLines = 12;

// Reads `path` only as far as its header: the format from its signature, never from its
// extension (a ".rcp" file may hold 36 tracks or be an RCP3.0 file). Anything but a regular file
// (a FIFO, a device, a folder) is refused at once, without waiting for a writer.
SongPreview PreviewFile(const std::string& path);

}  // namespace taktor::player
