// The end-of-song rule of the play queue and the start flags of a command-line start.
#include "player/core/queue/song_end_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taktor::player {
namespace {

// Checks what follows the end of a song, using a two-song queue, the player's two run flags and
// the Auto Play and Auto Repeat settings. While Auto Play or a run is on, the next song plays. At
// the end of the queue, repeat wraps to the first song; otherwise the exit flag ends the program,
// or the first song is loaded and waits. StartQueueRun sets both flags and EndQueueRun clears
// them, while NextSongAfterStop only reads them and moves the queue's index.
struct RuleCase {
  const char* name;
  bool autoPlay;
  int16_t continueQueue;
  int16_t exitAfterQueue;
  bool autoRepeat;
  uint16_t nextIndex;  // of a queue a.rcp, b.rcp
  NextSongAction action;
  const char* path;  // expected, or nullptr
  uint16_t nextIndexAfter;
};

// Turns the action into a word so that a failed comparison prints "exit" instead of a bare number.
const char* ActionName(NextSongAction a) {
  switch (a) {
    case NextSongAction::kNothing:
      return "nothing";
    case NextSongAction::kLoadAndPlay:
      return "load and play";
    case NextSongAction::kLoad:
      return "load";
    case NextSongAction::kExit:
      return "exit";
  }
  return "?";
}

TEST(SongEndRule, WhatASongEndDoesForEachFlagAndQueuePosition) {
  using enum NextSongAction;
  // An index of 2 means both songs have been handed out. With repeat the queue wraps: a.rcp is
  // returned and the index becomes 1, ready for b.rcp. In the last case the exit flag ends the
  // program although b.rcp is still waiting, because nothing is there to carry the queue on.
  const RuleCase cases[] = {
      {"auto play: the next song plays", true, 0, 0, false, 1, kLoadAndPlay, "b.rcp", 2},
      {"command-line run: the next song plays", false, 1, 1, false, 1, kLoadAndPlay, "b.rcp", 2},
      {"command-line run at the end: exit", false, 1, 1, false, 2, kExit, nullptr, 2},
      {"auto play and exit flag at the end: exit", true, 0, 1, false, 2, kExit, nullptr, 2},
      {"command-line run with repeat wraps and plays", false, 1, 1, true, 2, kLoadAndPlay, "a.rcp",
       1},
      {"auto play at the end: first song waits", true, 0, 0, false, 2, kLoad, "a.rcp", 1},
      {"continue without exit at the end: first song waits", false, 1, 0, false, 2, kLoad, "a.rcp",
       1},
      {"no auto play, no run: nothing", false, 0, 0, false, 1, kNothing, nullptr, 1},
      {"no auto play, exit flag only: exit", false, 0, 1, false, 1, kExit, nullptr, 1},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayQueue queue;
    ASSERT_EQ(QueueReplace(queue, {"a.rcp", "b.rcp"}), QueueResult::kAdded);
    queue.nextIndex = c.nextIndex;
    PlayerState state;
    state.ContinueQueue = c.continueQueue;
    state.ExitAfterQueue = c.exitAfterQueue;
    const NextSongStep step = NextSongAfterStop(queue, state, c.autoPlay, c.autoRepeat);
    EXPECT_STREQ(ActionName(step.action), ActionName(c.action));
    EXPECT_EQ(step.path ? std::string(step.path) : "<none>", c.path ? c.path : "<none>");
    EXPECT_EQ(queue.nextIndex, c.nextIndexAfter);
    EXPECT_EQ(state.ContinueQueue, c.continueQueue) << "the rule never changes the flags";
  }
}

TEST(SongEndRule, CommandLineStartPlaysThroughAndStopEndsTheRun) {
  PlayQueue queue;
  PlayerState state;
  EXPECT_EQ(StartQueueRun(queue, state, false), nullptr) << "an empty command line";
  EXPECT_EQ(state.ContinueQueue, 0);
  EXPECT_EQ(state.ExitAfterQueue, 0);

  ASSERT_EQ(QueueReplace(queue, {"a.rcp", "b.rcp"}), QueueResult::kAdded);
  const char* first = StartQueueRun(queue, state, false);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "a.rcp");
  EXPECT_EQ(state.ContinueQueue, 1);
  EXPECT_EQ(state.ExitAfterQueue, 1);

  // Auto Play off: the run alone carries the queue to its end and out of the program.
  NextSongStep step = NextSongAfterStop(queue, state, false, false);
  EXPECT_EQ(step.action, NextSongAction::kLoadAndPlay);
  EXPECT_STREQ(step.path, "b.rcp");
  // Both songs have been handed out by now, one by StartQueueRun and one by the step before, so
  // the exit flag decides.
  EXPECT_EQ(NextSongAfterStop(queue, state, false, false).action, NextSongAction::kExit);

  // After Stop the same end of the queue leaves the first song standing ready (Auto Play on) or
  // does nothing (Auto Play off); the program stays.
  EndQueueRun(state);
  EXPECT_EQ(state.ContinueQueue, 0);
  EXPECT_EQ(state.ExitAfterQueue, 0);
  // Doing nothing also leaves the index at the end, so the next call meets the same position with
  // Auto Play on and wraps to a.rcp.
  EXPECT_EQ(NextSongAfterStop(queue, state, false, false).action, NextSongAction::kNothing);
  step = NextSongAfterStop(queue, state, true, false);
  EXPECT_EQ(step.action, NextSongAction::kLoad);
  EXPECT_STREQ(step.path, "a.rcp");
  QueueFree(queue);
}

TEST(SongEndRule, AnEmptyQueueAsksForNothingOrExit) {
  PlayQueue queue;
  PlayerState state;
  // Auto Play and repeat are both on, yet an empty queue has no first song to wrap to, so only the
  // exit flag makes a difference.
  EXPECT_EQ(NextSongAfterStop(queue, state, true, true).action, NextSongAction::kNothing);
  state.ExitAfterQueue = 1;
  EXPECT_EQ(NextSongAfterStop(queue, state, true, true).action, NextSongAction::kExit);
}

}  // namespace
}  // namespace taktor::player
