/*
 * Turns the queue's cursor and the two run flags into the next step. StartQueueRun sets both flags
 * only after a song was taken, so an empty queue starts no run.
 */
#include "player/core/queue/song_end_rule.h"

namespace taktor::player {

const char* StartQueueRun(PlayQueue& queue, PlayerState& state, bool autoRepeat) {
  const char* path = QueueTakeNext(queue, autoRepeat);
  if (path) {
    state.ContinueQueue = 1;
    state.ExitAfterQueue = 1;
  }
  return path;
}

void EndQueueRun(PlayerState& state) {
  state.ContinueQueue = 0;
  state.ExitAfterQueue = 0;
}

NextSongStep NextSongAfterStop(PlayQueue& queue, const PlayerState& state, bool autoPlay,
                               bool autoRepeat) {
  if (!autoPlay && state.ContinueQueue == 0) {
    return {state.ExitAfterQueue != 0 ? NextSongAction::kExit : NextSongAction::kNothing};
  }
  if (const char* path = QueueTakeNext(queue, autoRepeat)) {
    return {NextSongAction::kLoadAndPlay, path};
  }
  if (state.ExitAfterQueue != 0) {
    return {NextSongAction::kExit};
  }
  // Rewinding first makes this take return the first entry even with Auto Repeat off; an empty
  // queue still gives null and ends in kNothing.
  queue.nextIndex = 0;
  if (const char* path = QueueTakeNext(queue, autoRepeat)) {
    return {NextSongAction::kLoad, path};
  }
  return {};
}

}  // namespace taktor::player
