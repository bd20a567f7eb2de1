/*
 * Defines the two process-wide records, starting from their header's default values.
 */
#include "player/core/player_state.h"

namespace taktor::player {

PlayerState g_player;
PlayerSettings g_settings;

}  // namespace taktor::player
