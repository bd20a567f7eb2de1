// The start and seek properties: a position in the song handed to play control.
#include "engine/api/properties.h"
#include "engine/engine_state.h"
#include "engine/play/play_control.h"

namespace taktor::engine {
namespace {

bool IsStart(uint16_t id) {
  return id >= PROP_START_TICK && id <= PROP_START_MEASURE;
}
bool IsSeek(uint16_t id) {
  return id >= PROP_SEEK_TICK && id <= PROP_SEEK_MEASURE;
}

}  // namespace

bool GetPositionLong(uint16_t id, uint32_t& value) {
  if (id != PROP_START_TICK) {
    return false;
  }
  value = g_engine.startTick;
  return true;
}

int16_t SetPositionLong(uint16_t id, uint32_t value) {
  // This answer has to precede the song check: SetLong takes ERR_BAD_PROPERTY as "not a position"
  // and goes on to SetMixLong, which needs no song.
  if (!IsStart(id) && !IsSeek(id)) {
    return ERR_BAD_PROPERTY;
  }
  if (g_engine.songBlock == nullptr) {
    return ERR_NO_SONG;
  }
  const uint16_t first = IsStart(id) ? PROP_START_TICK : PROP_SEEK_TICK;
  // The distance from the group's first id becomes the unit, so both tick ids give 0; each group's
  // ids must stay consecutive and in PositionUnit's order.
  const SongPosition position{static_cast<PositionUnit>(id - first), value};
  return IsStart(id) ? PlayControlSetStart(position) : PlayControlSeek(position);
}

}  // namespace taktor::engine
