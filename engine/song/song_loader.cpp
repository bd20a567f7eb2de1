// Reading a song file into the SongBlock: the header, then the 18 track blocks one by one.
//
// Memory blocks are plain zero-filled allocations. A block is "addressable" while its slot's
// pointer is set; there is no movable memory here, so locking is setting the pointer to the
// block's memory and unlocking is clearing it, and neither can fail.
#include "engine/song/song_loader.h"

#include <sys/stat.h>

#include <new>

#include "engine/low_memory_guard.h"
#include "engine/song/song_prepare.h"

namespace taktor::engine {
namespace {

enum class ReadResult { kComplete, kShort, kError };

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

int16_t ReadTracks(std::FILE* file) {
  uint8_t* header = g_engine.songBlock->header;
  ReadResult result = ReadBytes(file, header, kHeaderSize);
  if (result == ReadResult::kError) {
    return ERR_FILE_READ;
  }
  if (result == ReadResult::kShort || !IsRcpSignature(header)) {
    return ERR_NOT_RCP;
  }
  for (TrackSlot& slot : g_engine.songBlock->trackSlots) {
    int16_t code = ReadTrack(file, slot);
    if (code != 0) {
      return code;
    }
  }
  return 0;
}

}  // namespace

int16_t LoadSong(const char* path) {
  // A failed load leaves no song, also when the file cannot even be opened.
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    ReleaseSong();
    return ERR_FILE_OPEN;
  }
  // A directory opens here but is no file to read.
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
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
  uint16_t tempo = g_engine.songBlock->header[kTempoOffset];
  g_engine.songTempo = tempo;
  g_engine.loadedTempo = tempo;
  EndLowMemoryGuard();
  return 0;
}

int16_t ReadTrack(std::FILE* file, TrackSlot& slot) {
  uint8_t sizeWord[2];
  if (ReadBytes(file, sizeWord, 2) != ReadResult::kComplete) {
    return ERR_FILE_READ;
  }
  uint16_t size = ReadU16(sizeWord);
  if (size < kMinTrackSize || size > kMaxTrackSize || size % 4 != 0) {
    return ERR_BAD_TRACK;
  }
  // The previous song's block goes just before the new track takes its place.
  FreeTrackSlot(slot);
  slot.memory = new (std::nothrow) uint8_t[size]();
  if (slot.memory == nullptr) {
    return ERR_NO_MEMORY;
  }
  slot.pointer = slot.memory;

  WriteU16(slot.pointer, size);
  if (ReadBytes(file, slot.pointer + 2, size - 2u) != ReadResult::kComplete) {
    return ERR_FILE_READ;
  }
  uint8_t& lastCommand = slot.pointer[size - 4u];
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
  for (int t = kTrackCount - 1; t >= 0; --t) {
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
