// `taktor-cli play` on a terminal: the status line is drawn in place, the keys pause, resume,
// skip and quit, and quitting leaves no note sounding on the "MIDI Recorder" device. The program
// runs under a pseudo-terminal, and every step waits for what the program draws, never for a
// length of time.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/smf_timing.h"
#include "tests/processes/cli_process.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Only a guard against a hanging program: a step that sees nothing within it fails.
constexpr auto kGiveUpAfter = std::chrono::seconds(30);

// The exit status of a program run in the background that was stopped instead of ending.
constexpr int kStoppedInBackground = 99;

enum class Group { kForeground, kBackground };

// Runs the program in a process group of its own, as "taktor-cli ... &" from a shell does, and
// ends with its exit status (kStoppedInBackground when it was stopped instead).
[[noreturn]] void RunInBackground(const char* binary, char** argv) {
  const pid_t program = fork();
  if (program == 0) {
    setpgid(0, 0);
    execv(binary, argv);
    _exit(127);
  }
  setpgid(program, program);
  int status = 0;
  waitpid(program, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(program, SIGKILL);
    _exit(kStoppedInBackground);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// taktor-cli with its standard input, output and error on a pseudo-terminal, in the terminal's
// foreground or in a background group.
class TerminalChild {
 public:
  TerminalChild(const std::vector<std::string>& args, const EnvList& env,
                Group group = Group::kForeground, int columns = 160) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);  // 160: room for the whole status line
    const std::string binary = CliBinary();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      for (const auto& [key, value] : env) {
        setenv(key.c_str(), value.c_str(), 1);
      }
      std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
      for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
      }
      argv.push_back(nullptr);
      if (group == Group::kBackground) {
        RunInBackground(binary.c_str(), argv.data());
      }
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~TerminalChild() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
      close(master_);
    }
  }

  bool Started() const { return pid_ > 0 && master_ >= 0; }

  // Reads until `text` appears after position `from` of the output; its position, or npos when
  // the output ended or the guard ran out first.
  size_t WaitFor(const std::string& text, size_t from = 0) {
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    for (;;) {
      if (size_t at = out_.find(text, from); at != std::string::npos) {
        return at;
      }
      if (std::chrono::steady_clock::now() > giveUp || !ReadSome(giveUp)) {
        return std::string::npos;
      }
    }
  }

  void Type(char key) { ASSERT_EQ(write(master_, &key, 1), 1); }
  void Signal(int signal) { kill(pid_, signal); }

  // Closes the terminal, as closing its window does, and returns the exit status.
  int HangUp() {
    close(master_);
    master_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Reads to the end of the output and returns the exit status (128 + n after signal n).
  int Wait() {
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (ReadSome(giveUp)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The terminal's modes as the program left them.
  termios Modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

  const std::string& Output() const { return out_; }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point giveUp) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    pollfd fd{master_, POLLIN, 0};
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      return false;  // EIO once the program has ended and the terminal closed
    }
    out_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool waited_ = false;
  std::string out_;
};

// A song of long notes on one channel, long enough to be interrupted anywhere.
std::string LongSong(const std::string& title, uint8_t channel, const std::string& memo,
                     uint16_t tempo = 60, bool barPerNote = false) {
  SongBuilder song;
  song.Title(title).Timebase(48).Tempo(tempo).MemoLine(0, memo);
  if (barPerNote) {
    song.TimeSignature(1, 4);
  }
  std::vector<Event> events;
  for (int i = 0; i < 12; ++i) {
    events.push_back(Note(static_cast<uint8_t>(60 + i), 48, 240, 100));  // 1 s apart, 5 s long
    if (barPerNote) {
      events.push_back(MeasureEnd());
    }
  }
  song.Track(0).Channel(channel).Events(events);
  return song.WriteTemp(title);
}

// What the recorder received: note-ons per channel, and the notes still sounding at the end.
struct Notes {
  int started[16] = {};
  std::string sounding;  // "channel:key" of each note left on, "" when none
};

Notes RecordedNotes(const std::string& recording) {
  Notes notes;
  SmfFile file;
  std::string error;
  if (!ReadSmfFile(recording, &file, &error)) {
    ADD_FAILURE() << error;
    return notes;
  }
  std::map<std::pair<int, int>, int> on;
  for (const TimedMessage& m : Messages(file, 1)) {
    const int kind = m.bytes[0] & 0xF0;
    const int channel = m.bytes[0] & 0x0F;
    if (kind == 0x90 && m.bytes[2] != 0) {
      ++on[{channel, m.bytes[1]}];
      ++notes.started[channel];
    } else if (kind == 0x80 || kind == 0x90) {
      --on[{channel, m.bytes[1]}];
    }
  }
  for (const auto& [note, count] : on) {
    if (count != 0) {
      notes.sounding += std::to_string(note.first) + ":" + std::to_string(note.second) + " ";
    }
  }
  return notes;
}

struct Session {
  std::string dir;
  std::string recording;
  EnvList env;
};

Session MakeSession(const std::string& name) {
  Session s;
  s.dir = FreshFolder(name);
  s.recording = s.dir + "/recording.mid";
  std::ofstream(s.dir + "/TaktorEx.ini") << "[TaktorExDefault]\nMMEPlayTimePeriod=2\n";
  s.env = {{"TAKTOR_CONFIG_DIR", s.dir}, {"TAKTOR_RECORD_OUT", s.recording}};
  return s;
}

const std::vector<std::string> kToRecorder = {"--port-a", "MIDI Recorder", "--port-b",
                                              "MIDI Recorder"};

TEST(CliTerminal, KeysPauseResumeSkipAndQuitWithoutASoundingNote) {
  const std::string first = LongSong("First", 0, "first memo");
  const std::string second = LongSong("Second", 1, "second memo");
  const Session session = MakeSession("terminal-keys");
  std::vector<std::string> args = {"play", "--memo"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.insert(args.end(), {first, second});
  TerminalChild child(args, session.env);
  ASSERT_TRUE(child.Started());

  // The memo comes first, then the status line of the first song, redrawn in place.
  const size_t memo = child.WaitFor("first memo");
  ASSERT_NE(memo, std::string::npos) << child.Output();
  const size_t playing = child.WaitFor("\rFirst  0:01 / 0:1", memo);
  ASSERT_NE(playing, std::string::npos) << child.Output();
  EXPECT_NE(child.Output().find("bar ", playing), std::string::npos);
  EXPECT_NE(child.Output().find("tempo 60/60", playing), std::string::npos);

  child.Type(' ');
  const size_t paused = child.WaitFor("  paused\x1b[K", playing);
  ASSERT_NE(paused, std::string::npos) << "pause is shown: " << child.Output().substr(playing);
  child.Type(' ');
  // Resumed: the line loses its mark and the time goes on.
  ASSERT_NE(child.WaitFor("]\x1b[K", paused + 1), std::string::npos);
  ASSERT_NE(child.WaitFor("\rFirst  0:02 / ", paused), std::string::npos)
      << child.Output().substr(paused);

  child.Type('n');
  const size_t next = child.WaitFor("second memo", paused);
  ASSERT_NE(next, std::string::npos) << "n plays the next song: " << child.Output();
  ASSERT_NE(child.WaitFor("\rSecond  0:01 / ", next), std::string::npos)
      << child.Output().substr(next);

  child.Type('q');
  EXPECT_EQ(child.Wait(), 0) << child.Output();
  const termios modes = child.Modes();
  EXPECT_TRUE(modes.c_lflag & ICANON) << "line mode is back after the program";
  EXPECT_TRUE(modes.c_lflag & ECHO) << "echo is back after the program";

  const Notes notes = RecordedNotes(session.recording);
  EXPECT_GE(notes.started[0], 2) << "the first song played for two seconds";
  EXPECT_GE(notes.started[1], 1) << "the second song began";
  EXPECT_EQ(notes.sounding, "") << "notes left sounding";
}

TEST(CliTerminal, StartAndTheArrowKeysMoveThroughTheSong) {
  // A measure a second.
  const std::string song = LongSong("First", 0, "first memo", 60, true);
  const Session session = MakeSession("terminal-start");
  std::vector<std::string> args = {"play", "--start", "bar:5"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(song);
  TerminalChild child(args, session.env);
  ASSERT_TRUE(child.Started());
  const auto press = [&](const std::string& sequence) {
    for (char c : sequence) {
      child.Type(c);
    }
  };
  size_t at = child.WaitFor("\rFirst  0:04 / ");
  ASSERT_NE(at, std::string::npos) << child.Output();
  EXPECT_NE(child.Output().find("bar 5", at), std::string::npos);
  const struct {
    const char* keys;
    const char* shown;
  } steps[] = {
      {"\x1b[H", "\rFirst  0:00 / "},     // Home: the song's start
      {"\x1b[C", "\rFirst  0:05 / "},     // right: 5 seconds on
      {"\x1b[1;2D", "\rFirst  0:04 / "},  // Shift-left: the measure before (5 of 0:04)
      {"\x1b[D", "\rFirst  0:00 / "},     // left: 5 seconds back, no further than the start
  };
  for (const auto& step : steps) {
    press(step.keys);
    const size_t shown = child.WaitFor(step.shown, at + 1);
    ASSERT_NE(shown, std::string::npos) << step.shown << " after " << child.Output().substr(at);
    at = shown;
  }
  child.Type('q');
  EXPECT_EQ(child.Wait(), 0) << child.Output();
  EXPECT_EQ(RecordedNotes(session.recording).sounding, "") << "notes left sounding";
}

TEST(CliTerminal, LateRewindRestartsTempoKeysStepAndCtrlCStopsCleanly) {
  const std::string first = LongSong("First", 0, "first memo");
  const std::string second = LongSong("Second", 1, "second memo");
  const Session session = MakeSession("terminal-rewind");
  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.insert(args.end(), {first, second});
  TerminalChild child(args, session.env);
  ASSERT_TRUE(child.Started());

  // Two seconds into a song, p starts it again instead of going back a song.
  const size_t late = child.WaitFor("\rFirst  0:02 / ");
  ASSERT_NE(late, std::string::npos) << child.Output();
  child.Type('p');
  const size_t restarted = child.WaitFor("\rFirst  0:00 / ", late);
  ASSERT_NE(restarted, std::string::npos) << child.Output().substr(late);

  // The tempo moves one beat per key; the status line shows the set tempo.
  child.Type('+');
  child.Type('+');
  const size_t faster = child.WaitFor("/62  [", restarted);
  ASSERT_NE(faster, std::string::npos) << child.Output().substr(restarted);
  child.Type('-');
  ASSERT_NE(child.WaitFor("/61  [", faster), std::string::npos) << child.Output().substr(faster);

  child.Type('\x03');  // Ctrl-C, as the terminal delivers it
  EXPECT_EQ(child.Wait(), 128 + SIGINT) << child.Output();
  EXPECT_EQ(child.Output().find("Second"), std::string::npos) << "the queue never moved on";
  const termios modes = child.Modes();
  EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO)) << "terminal modes restored";

  const Notes notes = RecordedNotes(session.recording);
  EXPECT_GE(notes.started[0], 3) << "two seconds and the restart";
  EXPECT_EQ(notes.sounding, "") << "notes left sounding";
}

TEST(CliTerminal, StopMarkCtrlZPausesAndAClosedTerminalStopsCleanly) {
  const std::string first = LongSong("First", 0, "first memo");
  const Session session = MakeSession("terminal-hang-up");
  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(first);
  TerminalChild child(args, session.env);
  ASSERT_TRUE(child.Started());

  const size_t hint = child.WaitFor(
      "Keys: space pause, s stop, n next, p prev, +/- tempo, left/right 5 s (Shift: a measure), "
      "Home start, q quit\r\n");
  ASSERT_NE(hint, std::string::npos) << "the keys are named first: " << child.Output();
  const size_t playing = child.WaitFor("\rFirst  0:01 / ", hint);
  ASSERT_NE(playing, std::string::npos) << child.Output();

  child.Type('s');
  const size_t stopped = child.WaitFor("  stopped\x1b[K", playing);
  ASSERT_NE(stopped, std::string::npos) << child.Output().substr(playing);
  child.Type(' ');
  const size_t again = child.WaitFor("\rFirst  0:01 / ", stopped);
  ASSERT_NE(again, std::string::npos) << "space plays again: " << child.Output().substr(stopped);

  // Ctrl-Z pauses the song before the program stops. (A terminal's own session leader is never
  // stopped by it; SIGCONT continues it where it was.)
  child.Type('\x1a');
  const size_t paused = child.WaitFor("  paused\x1b[K", again);
  ASSERT_NE(paused, std::string::npos) << child.Output().substr(again);
  child.Signal(SIGCONT);
  child.Type(' ');
  ASSERT_NE(child.WaitFor("]\x1b[K", paused + 1), std::string::npos)
      << "space resumes: " << child.Output().substr(paused);

  EXPECT_EQ(child.HangUp(), 128 + SIGHUP);
  const Notes notes = RecordedNotes(session.recording);
  EXPECT_GE(notes.started[0], 2) << "the song played before and after the stop";
  EXPECT_EQ(notes.sounding, "") << "notes left sounding";
}

TEST(CliTerminal, TempoPercentFollowsEachSongAndTheLineShowsTheQueueAndTheStop) {
  const std::string first = LongSong("First", 0, "first memo", 60, true);
  const std::string second = LongSong("Second", 1, "second memo", 100, true);
  const Session session = MakeSession("terminal-percent");
  std::vector<std::string> args = {"play", "--tempo", "90%"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.insert(args.end(), {first, second});
  TerminalChild child(args, session.env);
  ASSERT_TRUE(child.Started());

  // 90% of 60 is 54: a bar of one beat lasts 1.11 s; the bar shows the song's 1/4.
  const size_t secondBar = child.WaitFor("  1/2  bar 3 1/4  tempo 54/54  [");
  ASSERT_NE(secondBar, std::string::npos) << child.Output();
  child.Type('s');
  const size_t stopped = child.WaitFor("  stopped\x1b[K", secondBar);
  ASSERT_NE(stopped, std::string::npos) << child.Output().substr(secondBar);
  const size_t lineStart = child.Output().rfind('\r', stopped);
  const std::string stopLine = child.Output().substr(lineStart, stopped - lineStart);
  EXPECT_EQ(stopLine.rfind("\rFirst  0:00 / ", 0), 0u) << stopLine;
  EXPECT_NE(stopLine.find("  1/2  bar 1 1/4  tempo "), std::string::npos) << stopLine;

  child.Type('n');
  const size_t next = child.WaitFor("\rSecond  0:00 / ", stopped);
  ASSERT_NE(next, std::string::npos) << child.Output().substr(stopped);
  // 90% of the second song's own 100.
  ASSERT_NE(child.WaitFor("  2/2  bar 1 1/4  tempo 90/90  [", next), std::string::npos)
      << child.Output().substr(next);
  child.Type('q');
  EXPECT_EQ(child.Wait(), 0) << child.Output();
}

// Columns a UTF-8 text takes: one per ASCII character, two per character of three bytes or
// more (the song texts here are ASCII and kanji).
int Columns(const std::string& text) {
  int columns = 0;
  for (unsigned char c : text) {
    columns += c < 0x80 ? 1 : c >= 0xE0 ? 2 : 0;
  }
  return columns;
}

TEST(CliTerminal, StatusLineStaysOnOneLineOfANarrowTerminal) {
  // 夜明けの歌: a wide title that alone would fill half of the line.
  const std::string title = "\x96\xE9\x96\xBE\x82\xAF\x82\xCC\x89\xCC Long Title";
  const std::string song = LongSong(title, 0, "memo");
  const Session session = MakeSession("terminal-narrow");
  constexpr int kColumns = 40;
  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(song);
  TerminalChild child(args, session.env, Group::kForeground, kColumns);
  ASSERT_TRUE(child.Started());
  const size_t hint = child.WaitFor("Keys:");
  ASSERT_NE(hint, std::string::npos) << child.Output();
  const size_t drawn = child.WaitFor("\n", hint) + 1;  // the status line starts below the hint
  ASSERT_NE(child.WaitFor("0:02 / ", drawn), std::string::npos) << child.Output();
  child.Type('q');
  EXPECT_EQ(child.Wait(), 0) << child.Output();

  // Every redraw starts with a carriage return and ends by clearing the rest of the line; none
  // may reach the last column, or the terminal would wrap it onto a line of its own.
  const std::string drawing = child.Output().substr(drawn);
  const size_t end = drawing.rfind("\x1b[K");
  ASSERT_NE(end, std::string::npos) << drawing;
  EXPECT_EQ(drawing.substr(0, end).find('\n'), std::string::npos) << drawing;
  size_t at = 0;
  int redraws = 0;
  while ((at = drawing.find('\r', at)) != std::string::npos && at < end) {
    const size_t stop = drawing.find("\x1b[K", at);
    const std::string line = drawing.substr(at + 1, stop - at - 1);
    EXPECT_LT(Columns(line), kColumns) << line;
    EXPECT_NE(line.find(" / 0:1"), std::string::npos) << "the times stay: " << line;
    ++redraws;
    at = stop;
  }
  EXPECT_GE(redraws, 3);
  EXPECT_NE(drawing.find("\xE5\xA4\x9C\xE6\x98\x8E"), std::string::npos)
      << "the title's start (夜明) is shown: " << drawing;
}

// "taktor-cli play ... &": the program may not change the terminal's modes from the background
// (it would be stopped for it) nor draw over the shell; it plays the song through.
TEST(CliTerminal, StartedInTheBackgroundPlaysWithoutTouchingTheTerminal) {
  SongBuilder song;
  song.Title("Background").Timebase(48).Tempo(120);
  song.Track(0).Events({Note(60, 48, 40, 100), Note(62, 48, 40, 100)});
  const Session session = MakeSession("terminal-background");
  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(song.WriteTemp("background"));
  TerminalChild child(args, session.env, Group::kBackground);
  ASSERT_TRUE(child.Started());
  const termios before = child.Modes();
  EXPECT_EQ(child.Wait(), 0) << "stopped or failed: " << child.Output();
  EXPECT_EQ(child.Output().find('\r'), std::string::npos) << "no status line drawn";
  EXPECT_EQ(child.Output().find("Keys:"), std::string::npos) << "no keys offered";
  const termios after = child.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  const Notes notes = RecordedNotes(session.recording);
  EXPECT_EQ(notes.started[0], 2);
  EXPECT_EQ(notes.sounding, "");
}

TEST(CliTerminal, ADumbTerminalGetsNoEscapeSequences) {
  SongBuilder song;
  song.Title("Dumb").Timebase(48).Tempo(120);
  song.Track(0).Events({Note(60, 48, 40, 100)});
  Session session = MakeSession("terminal-dumb");
  session.env.push_back({"TERM", "dumb"});
  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(song.WriteTemp("dumb"));
  TerminalChild child(args, session.env);
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Wait(), 0) << child.Output();
  EXPECT_EQ(child.Output().find('\x1b'), std::string::npos) << child.Output();
  EXPECT_NE(child.Output().find("Playing Dumb"), std::string::npos) << child.Output();
}

TEST(CliTerminal, ASongPlayedToItsEndLeavesAFullStatusLine) {
  SongBuilder song;
  song.Title("Short").Timebase(48).Tempo(120);
  song.Track(0).Events({Note(60, 48, 40, 100), Note(62, 48, 40, 100), Note(64, 48, 40, 100)});
  const Session session = MakeSession("terminal-song-end");
  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(song.WriteTemp("short"));
  TerminalChild child(args, session.env);
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Wait(), 0) << child.Output();
  // The last drawing before the line ends: the whole song played.
  const std::string& out = child.Output();
  const size_t lineEnd = out.rfind("\x1b[K\r\n");
  ASSERT_NE(lineEnd, std::string::npos) << out;
  const size_t lineStart = out.rfind('\r', lineEnd);
  ASSERT_NE(lineStart, std::string::npos) << out;
  const std::string last = out.substr(lineStart + 1, lineEnd - lineStart - 1);
  // No time signature stored: the bar is shown in 4/4.
  EXPECT_EQ(last.rfind("Short  0:01 / 0:01  bar 1 4/4  tempo 120/120  [####################]", 0),
            0u)
      << last;
}

// A .wav export tells how far it has come on a terminal only: drawn over itself on standard
// error at most ten times a second, and cleared at the end.
TEST(CliTerminal, AWavExportShowsItsProgressOnATerminalOnly) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  // A minute and a half of chords: 180 passes of half a second.
  for (int t = 0; t < 3; ++t) {
    song.Track(t)
        .Channel(static_cast<uint8_t>(t))
        .Events({LoopStart(), Note(static_cast<uint8_t>(60 + 4 * t), 24, 20, 100), LoopEnd(180)});
  }
  const std::string path = song.WriteTemp("terminal-export");
  const std::string dir = FreshFolder("terminal-export");
  const std::vector<std::string> args = {
      "export", path, "-o", dir + "/out.wav", "--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
  const EnvList env = {{"TAKTOR_CONFIG_DIR", dir}};

  const auto start = std::chrono::steady_clock::now();
  TerminalChild child(args, env);
  ASSERT_TRUE(child.Started());
  ASSERT_EQ(child.Wait(), 0) << child.Output();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string& out = child.Output();
  const std::regex drawn(R"(\rexport: (\d+) %( at (\d+\.\d)x real time)?\x1b\[K)");
  int draws = 0;
  int withSpeed = 0;
  int lastPercent = -1;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), drawn); it != std::sregex_iterator();
       ++it) {
    ++draws;
    const int percent = std::stoi((*it)[1]);
    EXPECT_GE(percent, lastPercent);
    EXPECT_LE(percent, 100);
    lastPercent = percent;
    if ((*it)[2].matched) {
      ++withSpeed;
      EXPECT_GT(std::stod((*it)[3]), 0.0);
    }
  }
  EXPECT_GE(draws, 2) << out;
  EXPECT_GE(withSpeed, 1) << out;
  EXPECT_LE(draws, 10 * seconds + 1) << "more than ten a second";
  // Nothing but the clearing after the last drawing.
  const size_t last = out.rfind("\rexport: ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(out.substr(out.find("\x1b[K", last) + 3), "\r\x1b[K");

  // TERM=dumb: no escape sequences, so no progress.
  EnvList dumb = env;
  dumb.push_back({"TERM", "dumb"});
  TerminalChild plain(args, dumb);
  ASSERT_TRUE(plain.Started());
  ASSERT_EQ(plain.Wait(), 0) << plain.Output();
  EXPECT_EQ(plain.Output(), "");

  // Not a terminal: quiet.
  const CliRun piped = RunCli(args, env);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
}

// Ctrl-C while the progress is drawn: the line is cleared, the export's temporary file removed and
// the target kept.
TEST(CliTerminal, CtrlCDuringAWavExportClearsTheProgressLine) {
  SongBuilder song;
  song.Timebase(48).Tempo(120);
  song.Track(0).Events({LoopStart(), Note(60, 24, 20, 100), LoopEnd(0)});
  const std::string path = song.WriteTemp("terminal-export-interrupted");
  const std::string dir = FreshFolder("terminal-export-interrupted");
  const std::string target = dir + "/keep.wav";
  std::ofstream(target) << "precious";
  TerminalChild child({"export", path, "-o", target, "--loops", "0", "--max-minutes", "1440",
                       "--soundfont", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
                      {{"TAKTOR_CONFIG_DIR", dir + "/config"}});
  ASSERT_TRUE(child.Started());
  ASSERT_NE(child.WaitFor("x real time"), std::string::npos) << child.Output();
  child.Type('\x03');
  EXPECT_EQ(child.Wait(), 128 + SIGINT) << child.Output();
  const std::string& out = child.Output();
  // The last drawing ends in "time\x1b[K"; the clearing follows it.
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out.substr(out.size() - 4), "\r\x1b[K") << out;
  std::ifstream kept(target);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "precious");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files += entry.path().filename() != "config" ? 1 : 0;
  }
  EXPECT_EQ(files, 1u) << "the temporary file is left";
}

}  // namespace
}  // namespace taktor::test
