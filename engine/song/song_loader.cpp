// Reading a song file into the SongBlock: the header, then the track blocks one by one (18 or
// 36, in RCP or RCP3.0 form).
//
// Memory blocks are plain zero-filled allocations. A block is "addressable" while its slot's
// pointer is set; there is no movable memory here, so locking is setting the pointer to the
// block's memory and unlocking is clearing it, and neither can fail.
#include "engine/song/song_loader.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "engine/low_memory_guard.h"
#include "engine/song/control_file.h"
#include "engine/song/song_header.h"
#include "engine/song/song_prepare.h"
#include "platform/log.h"
#include "platform/regular_file.h"

namespace taktor::engine {
namespace {

enum class ReadResult { kComplete, kShort, kError };

// ReadTrack's answers when an editor's trailer stands where a track would begin, and when the
// file ends before the track does (its size word, or fewer bytes than the word says).
constexpr int16_t kTrailerReached = -1;
constexpr int16_t kFileEnded = -2;

ReadResult ReadBytes(std::FILE* file, uint8_t* into, size_t n) {
  size_t got = std::fread(into, 1, n, file);
  if (got == n) {
    return ReadResult::kComplete;
  }
  return std::ferror(file) ? ReadResult::kError : ReadResult::kShort;
}

// Unlocks and frees the slot's block, leaving the slot empty.
void FreeTrackSlot(TrackSlot& slot) {
  slot.pointer = nullptr;
  delete[] slot.memory;
  slot.memory = nullptr;
  slot.size = 0;
}

// Clean-up of a failed read: no track block and no SongBlock remain.
void DiscardSong() {
  SongBlock* song = g_engine.songBlock;
  for (TrackSlot& slot : song->trackSlots) {
    FreeTrackSlot(slot);
  }
  g_engine.songAddressable = false;
  delete song;
  g_engine.songBlock = nullptr;
}

// Reads the rest of an RCP3.0 header after the first kHeaderSize bytes.
int16_t ReadRcp3Header(std::FILE* file, uint8_t* header) {
  ReadResult result = ReadBytes(file, header + kHeaderSize, kRcp3HeaderSize - kHeaderSize);
  if (result == ReadResult::kError) {
    return ERR_FILE_READ;
  }
  return result == ReadResult::kShort ? ERR_NOT_RCP : 0;
}

// The song's form and track count from its header; false when it is no song the engine plays.
bool TakeSongForm(SongBlock& song, SongFormat format) {
  uint8_t count = kTrackCount;
  if (format == SONG_FORMAT_RCP3) {
    const uint16_t stored = ReadU16(song.header + 520);
    if (stored != 18 && stored != 36) {
      return false;
    }
    count = static_cast<uint8_t>(stored);
  } else if (song.header[kTrackCountOffset] == kMaxTrackCount) {
    count = kMaxTrackCount;  // 0 in the oldest files, else 18 or 36
  }
  song.format = format;
  song.trackCount = count;
  g_engine.songFormat = format;
  g_engine.eventSize = format == SONG_FORMAT_RCP3 ? 6 : 4;
  g_engine.trackCount = count;
  return true;
}

// An empty track (only its end, on no channel) for the slots after a trailer.
int16_t MakeEmptyTrack(TrackSlot& slot) {
  const bool wide = g_engine.songFormat == SONG_FORMAT_RCP3;
  const uint32_t size = wide ? kRcp3MinTrackSize : kMinTrackSize;
  const size_t header = wide ? kRcp3TrackHeaderSize : kTrackHeaderSize;
  FreeTrackSlot(slot);
  slot.memory = new (std::nothrow) uint8_t[size]();
  if (slot.memory == nullptr) {
    return ERR_NO_MEMORY;
  }
  slot.size = size;
  slot.memory[0] = static_cast<uint8_t>(size);  // the size field's other bytes are 0
  slot.memory[header - 40] = 0xFF;              // channel: off
  std::memset(slot.memory + header - 36, ' ', 36);
  static const uint8_t kEnd[] = {0xFE, 0xFE, 0xFE, 0xFE};            // RCP
  static const uint8_t kWideEnd[] = {0xFE, 0xFE, 0xFE, 0, 0xFE, 0};  // RCP3.0
  std::memcpy(slot.memory + header, wide ? kWideEnd : kEnd, size - header);
  return 0;
}

int16_t ReadTracks(std::FILE* file) {
  SongBlock& song = *g_engine.songBlock;
  uint8_t* header = song.header;
  ReadResult result = ReadBytes(file, header, kHeaderSize);
  if (result == ReadResult::kError) {
    return ERR_FILE_READ;
  }
  if (result == ReadResult::kShort) {
    return ERR_NOT_RCP;
  }
  SongFormat format = SONG_FORMAT_RCP;
  if (!IsRcpSignature(header)) {
    if (!IsRcp3Signature(header)) {
      return ERR_NOT_RCP;
    }
    const int16_t code = ReadRcp3Header(file, header);
    if (code != 0) {
      return code;
    }
    format = SONG_FORMAT_RCP3;
  }
  if (!TakeSongForm(song, format)) {
    return ERR_NOT_RCP;
  }
  // The classic 18-track RCP file is read as it always was; the larger forms may end their
  // track list early with an editor's trailer, or a file cut short may end it inside a track
  // (the tracks read whole are kept, as other players keep them; a file without one whole track
  // is refused). The tracks after are empty.
  const bool listMayEndEarly = format == SONG_FORMAT_RCP3 || song.trackCount == kMaxTrackCount;
  int t = 0;
  for (; t < song.trackCount; ++t) {
    int16_t code = ReadTrack(file, song.trackSlots[t]);
    if ((code == kTrailerReached || (code == kFileEnded && t > 0)) && listMayEndEarly) {
      if (code == kFileEnded) {
        platform::Log(platform::LogLevel::kWarning,
                      "the song file ends inside track %d of %d: only the %d before it play", t + 1,
                      song.trackCount, t);
      }
      break;
    }
    if (code == kTrailerReached) {
      return ERR_BAD_TRACK;
    }
    if (code != 0) {
      return code == kFileEnded ? ERR_FILE_READ : code;
    }
  }
  for (; t < song.trackCount; ++t) {
    int16_t code = MakeEmptyTrack(song.trackSlots[t]);
    if (code != 0) {
      return code;
    }
  }
  // Slots a previous song with more tracks used are freed.
  for (int rest = song.trackCount; rest < kMaxTrackCount; ++rest) {
    FreeTrackSlot(song.trackSlots[rest]);
  }
  return 0;
}

}  // namespace

int16_t LoadSong(const char* path) {
  ForgetControlFiles(path);
  // A failed load leaves no song, also when the file cannot even be opened. Only a regular
  // file is a song: a FIFO, a device or a directory is refused before anything is read, and
  // the open itself never waits (a FIFO without a writer would block it). The open's reason
  // stays in errno for the caller (0: not a regular file).
  const int fd = platform::OpenRegularFile(path);
  if (fd < 0) {
    const int reason = errno;
    ReleaseSong();
    errno = reason;
    return ERR_FILE_OPEN;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    ReleaseSong();
    return ERR_FILE_OPEN;
  }
  int16_t code = ReadSongFile(file);
  std::fclose(file);
  if (code != 0) {
    return code;
  }
  LockTracks();
  PrepareSong();
  ScanSong();
  return 0;
}

int16_t ReadSongFile(std::FILE* file) {
  g_engine.currentMeasure = 0;
  g_engine.startTick = 0;
  BeginLowMemoryGuard();
  if (g_engine.songBlock == nullptr) {
    g_engine.songBlock = new (std::nothrow) SongBlock();
    if (g_engine.songBlock == nullptr) {
      EndLowMemoryGuard();
      return ERR_NO_MEMORY;
    }
  }
  g_engine.songAddressable = true;

  int16_t code = ReadTracks(file);
  if (code != 0) {
    DiscardSong();
    EndLowMemoryGuard();
    return code;
  }
  uint16_t tempo = HeaderTempo(*g_engine.songBlock);
  g_engine.songTempo = tempo;
  g_engine.loadedTempo = tempo;
  EndLowMemoryGuard();
  return 0;
}

int16_t ReadTrack(std::FILE* file, TrackSlot& slot) {
  const bool wide = g_engine.songFormat == SONG_FORMAT_RCP3;
  const size_t fieldSize = wide ? 4 : 2;
  const size_t eventSize = g_engine.eventSize;
  const size_t headerSize = wide ? kRcp3TrackHeaderSize : kTrackHeaderSize;
  uint8_t sizeField[4];
  const ReadResult sizeRead = ReadBytes(file, sizeField, fieldSize);
  if (sizeRead != ReadResult::kComplete) {
    return sizeRead == ReadResult::kShort ? kFileEnded : ERR_FILE_READ;
  }
  const uint32_t size = wide ? ReadU32(sizeField) : ReadU16(sizeField);
  const uint32_t minSize = wide ? kRcp3MinTrackSize : kMinTrackSize;
  const uint32_t maxSize = wide ? kRcp3MaxTrackSize : kMaxTrackSize;
  if (size < minSize || size > maxSize || (size - headerSize) % eventSize != 0) {
    // An editor's trailer where the next track would begin.
    uint8_t rest[2] = {};
    if (std::memcmp(sizeField, "RC", 2) == 0 &&
        (wide ? std::memcmp(sizeField + 2, "FW", 2) == 0
              : ReadBytes(file, rest, 2) == ReadResult::kComplete &&
                    std::memcmp(rest, "FW", 2) == 0)) {
      return kTrailerReached;
    }
    return ERR_BAD_TRACK;
  }
  // The previous song's block goes just before the new track takes its place.
  FreeTrackSlot(slot);
  slot.memory = new (std::nothrow) uint8_t[size]();
  if (slot.memory == nullptr) {
    return ERR_NO_MEMORY;
  }
  slot.pointer = slot.memory;
  slot.size = size;

  std::memcpy(slot.pointer, sizeField, fieldSize);
  const ReadResult bodyRead = ReadBytes(file, slot.pointer + fieldSize, size - fieldSize);
  if (bodyRead != ReadResult::kComplete) {
    return bodyRead == ReadResult::kShort ? kFileEnded : ERR_FILE_READ;
  }
  uint8_t& lastCommand = slot.pointer[size - eventSize];
  if (lastCommand == 0xFF) {
    lastCommand = 0xFE;  // an end of track written as FF is taken as FE
  } else if (lastCommand != 0xFE) {
    return ERR_BAD_TRACK;
  }
  slot.pointer = nullptr;  // stays unlocked until LockTracks
  return 0;
}

void ReleaseSong() {
  SongBlock* song = g_engine.songBlock;
  if (song == nullptr) {
    return;
  }
  // The SongBlock is addressable for as long as it exists, so its track blocks are always
  // reachable here.
  for (int t = kMaxTrackCount - 1; t >= 0; --t) {
    FreeTrackSlot(song->trackSlots[t]);
  }
  g_engine.songAddressable = false;
  delete song;
  g_engine.songBlock = nullptr;
}

void LockTracks() {
  SongBlock* song = g_engine.songBlock;
  if (song == nullptr) {
    return;
  }
  for (TrackSlot& slot : song->trackSlots) {
    if (slot.pointer == nullptr) {
      slot.pointer = slot.memory;
    }
  }
}

}  // namespace taktor::engine
