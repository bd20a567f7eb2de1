// What the player does with its play queue when a song has played to its end, when Stop is
// pressed and at start-up: the end-of-song rule and the start flags ContinueQueue and
// ExitAfterQueue. No window here: the Qt window and `taktor-cli play` both drive their queue
// through these calls, on the thread that owns the queue (the window's UI thread).
//
// How a front end uses it:
//  - Start-up, once the songs of the command line are in the queue:
//        if (const char* path = StartQueueRun(queue, state, autoRepeat)) {
//          load `path`; if it loaded, play it;
//        }
//    A path sets both flags: the player plays the queue through and ends after its last song.
//  - ENGINE_SONG_END (CMD_NEXT_SONG): stop the engine when a song is loaded
//    (TaktorStop(instance, 1)), then act on NextSongAfterStop(queue, state, autoPlay, autoRepeat):
//        kLoadAndPlay  load step.path; play it only if the load succeeded
//        kLoad         load step.path and leave it stopped (the queue was rewound)
//        kExit         end the program
//        kNothing      leave everything as it is
//  - Stop (menu Stop, CMD_STOP): EndQueueRun(state), then stop the engine. With the flags
//    cleared and Auto Play held off, the rule asks for nothing, so Stop only stops.
//  - Song Rewind after two seconds: stop and play the same song again; the flags stay as they
//    are (the rule is not asked).
#pragma once

#include "player/core/player_state.h"
#include "player/core/queue/play_queue.h"

namespace taktor::player {

enum class NextSongAction {
  kNothing,
  kLoadAndPlay,  // load the path, then play it if it loaded
  kLoad,         // load the path, do not play it
  kExit,         // end the program
};

struct NextSongStep {
  NextSongAction action = NextSongAction::kNothing;
  const char* path = nullptr;  // the queue's take buffer for kLoadAndPlay and kLoad, else null
};

// Start-up: takes the queue's next song; when there is one, sets ContinueQueue and
// ExitAfterQueue and returns its path (to be loaded and played), else returns nullptr and leaves
// the flags alone.
const char* StartQueueRun(PlayQueue& queue, PlayerState& state, bool autoRepeat);

// Stop: clears ContinueQueue and ExitAfterQueue (Song Rewind keeps them).
void EndQueueRun(PlayerState& state);

// The end-of-song rule, asked after the song has been stopped. With Auto Play or ContinueQueue:
// the next song loads and plays; at the end of the queue (Auto Repeat off) the program ends
// when ExitAfterQueue is set, else the queue is rewound and its first song loads without
// playing. Without either: the program ends when ExitAfterQueue is set, else nothing happens.
NextSongStep NextSongAfterStop(PlayQueue& queue, const PlayerState& state, bool autoPlay,
                               bool autoRepeat);

}  // namespace taktor::player
