// Reading a song file into the engine's SongBlock, checking it, and releasing it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/engine_state.h"

namespace taktor::engine {

// The whole load: open, read, check, then prepare and scan. Returns 0 or a result code.
int16_t LoadSong(const char* path);
// Header and tracks into the SongBlock; on failure no song is left.
int16_t ReadSongFile(std::FILE* file);
// One track into one slot, in the loaded song's form (g_engine.songFormat). -1 when an editor's
// trailer stands where the track would begin, -2 when the file ends before the track does.
int16_t ReadTrack(std::FILE* file, TrackSlot& slot);
// Frees every track block and the SongBlock.
void ReleaseSong();
// Makes every track block addressable again (no-op when it already is).
void LockTracks();
// True when the first 32 bytes are the RCP signature.
bool IsRcpSignature(const uint8_t* header);
// True when the first 32 bytes are the RCP3.0 signature.
bool IsRcp3Signature(const uint8_t* header);

}  // namespace taktor::engine
