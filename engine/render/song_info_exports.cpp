// The C exports that describe the loaded song beyond its header properties: its tracks and the
// control files it names, from the read-only views of the song.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/api/export_guard.h"
#include "engine/engine_state.h"
#include "engine/render/control_files_view.h"
#include "engine/render/song_view.h"
#include "platform/caller_memory.h"
#include "platform/memory_check.h"
#include "taktor/taktor_ex.h"

namespace taktor::render {
namespace {

// Cuts the text to N - 1 bytes and adds the terminator, so the field is a complete C string even
// when the text is too long: "abcdef" in a 4-byte field becomes "abc". Taking the array by
// reference lets N follow the field's declared size.
template <size_t N>
void CopyText(const std::string& text, char (&field)[N]) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

TaktorTrackInfo TrackInfo(const TrackView& view) {
  TaktorTrackInfo info{};
  info.present = view.present ? 1 : 0;
  info.channelByte = view.channelByte;
  info.keyByte = view.keyByte;
  info.stepShift = view.stepShift;
  info.muted = view.muted ? 1 : 0;
  info.loopsForever = view.loopsForEver ? 1 : 0;
  // The count is -1 when the bytes after a track's header don't fill one event; cast unclamped, it
  // would reach the caller as 4294967295.
  info.eventCount = static_cast<uint32_t>(std::max(view.eventCount, 0));
  CopyText(view.comment, info.comment);
  return info;
}

}  // namespace
}  // namespace taktor::render

using taktor::engine::g_engine;
using taktor::engine::IsClient;
using taktor::engine::LockedExport;

// Fills the caller's struct only on success; each earlier return leaves it untouched. The view of
// the whole song is built anew on each call, so listing all tracks scans the song once per track.
extern "C" TAKTOR_API int16_t TaktorGetTrackInfo(uint16_t client, uint16_t track,
                                                 TaktorTrackInfo* info) {
  return LockedExport(ERR_BAD_POINTER, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    if (!taktor::platform::IsWritablePointer(info, sizeof *info)) {
      return ERR_BAD_POINTER;
    }
    const std::optional<taktor::render::SongView> song = taktor::render::LoadedSong();
    if (!song) {
      return ERR_NO_SONG;
    }
    // The view has an entry for every track slot, empty ones too, so the index is the slot number.
    // An empty slot is no error: it returns 0 with `present` 0.
    if (track >= song->tracks.size()) {
      return ERR_OUT_OF_RANGE;
    }
    const TaktorTrackInfo out = taktor::render::TrackInfo(song->tracks[track]);
    // Checked above, and written in one step that fails instead of faulting.
    return taktor::platform::CopyToCaller(info, &out, sizeof out) ? 0 : ERR_BAD_POINTER;
  });
}

extern "C" TAKTOR_API int16_t TaktorGetControlFile(uint16_t client, uint16_t index,
                                                   TaktorControlFileInfo* info) {
  return LockedExport(ERR_BAD_POINTER, [&]() -> int16_t {
    if (!IsClient(client)) {
      return ERR_BAD_HANDLE;
    }
    if (!taktor::platform::IsWritablePointer(info, sizeof *info)) {
      return ERR_BAD_POINTER;
    }
    // Tested here because the list below is a plain vector, which can't tell "no song" from "a
    // song that names no files".
    if (g_engine.songBlock == nullptr) {
      return ERR_NO_SONG;
    }
    const std::vector<taktor::render::ControlFileView> files = taktor::render::LoadedControlFiles();
    // A caller can list the files by counting up from 0 until this code comes back; an empty list
    // gives it at once.
    if (index >= files.size()) {
      return ERR_OUT_OF_RANGE;
    }
    const taktor::render::ControlFileView& file = files[index];
    // Starts zeroed, so the bytes behind the two copied texts go out as zeros.
    TaktorControlFileInfo out{};
    out.gsd = file.gsd ? 1 : 0;
    out.port = file.port == 'A' ? 0 : 1;
    out.found = file.found ? 1 : 0;
    taktor::render::CopyText(file.name, out.name);
    taktor::render::CopyText(file.refusal, out.refusal);
    return taktor::platform::CopyToCaller(info, &out, sizeof out) ? 0 : ERR_BAD_POINTER;
  });
}
