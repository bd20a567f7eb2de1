// `taktor-cli play` on the "MIDI Recorder" device: what real-time playback sends matches the
// offline export of the same song, in its messages and their times, and a SIGTERM leaves no
// note sounding.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/smf_timing.h"
#include "tests/processes/cli_process.h"
#include "tests/support/realtime_probe.h"
#include "tools/smf_reader/smf_reader.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

constexpr int kRecorderTrack = 1;  // the recorder's messages; track 0 holds its tempo

struct PlayFolder {
  std::string dir;
  std::string recording;
  EnvList env;
};

// Settings for a test run: the engine's timer at its finest period, the recorder's file here.
PlayFolder MakeFolder(const std::string& name) {
  PlayFolder f;
  f.dir = FreshFolder(name);
  f.recording = f.dir + "/recording.mid";
  std::ofstream(f.dir + "/TaktorEx.ini") << "[TaktorExDefault]\nMMEPlayTimePeriod=2\n";
  f.env = {{"TAKTOR_CONFIG_DIR", f.dir}, {"TAKTOR_RECORD_OUT", f.recording}};
  return f;
}

const std::vector<std::string> kToRecorder = {"--port-a", "MIDI Recorder", "--port-b",
                                              "MIDI Recorder"};

TEST(CliPlay, RecordingMatchesTheExportOfTheSameSong) {
  // Tempo 250 at timebase 240: one tick is exactly one millisecond.
  SongBuilder song;
  song.Title("Recorded").Timebase(240).Tempo(250);
  song.Track(0).Events({Note(60, 120, 100, 100), ControlChange(7, 90, 0), Note(62, 60, 200, 90),
                        Note(64, 0, 50, 80), Note(65, 180, 30, 70), Tempo(96, 100, 4),
                        Note(67, 240, 120, 100)});
  std::string path = song.WriteTemp("recorded");
  PlayFolder f = MakeFolder("play-recorded");

  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(path);
  CliRun play = RunCli(args, f.env);
  ASSERT_EQ(play.exitCode, 0) << play.err;
  CliRun exported =
      RunCli({"export", path, "--resets", "--merge-ports", "-o", f.dir + "/export.mid"}, f.env);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;

  SmfFile recording;
  SmfFile expected;
  std::string error;
  ASSERT_TRUE(ReadSmfFile(f.recording, &recording, &error)) << error;
  ASSERT_TRUE(ReadSmfFile(f.dir + "/export.mid", &expected, &error)) << error;
  std::vector<TimedMessage> got = Messages(recording, kRecorderTrack);
  std::vector<TimedMessage> want = Messages(expected, 1);
  ASSERT_FALSE(want.empty());
  // After the song, stopping adds its release messages; everything before is the song.
  ASSERT_GE(got.size(), want.size());
  // Playback starts counting the song's ticks in the timer call that ends the pre-roll, so the
  // song's times are compared from its first message and the pre-roll's from the first reset.
  const std::vector<uint8_t> lastVolumeUp = {0xBF, 0x07, 0x7F};
  size_t songStart = 0;
  while (songStart < want.size() && want[songStart].bytes != lastVolumeUp) {
    ++songStart;
  }
  ASSERT_LT(songStart + 1, want.size()) << "the pre-roll ends with the volumes back up";
  ++songStart;
  // The recorder counts whole milliseconds, and the timer's calls read the millisecond they
  // stand for, so nearly every message is within 2 ms of the export. A late wake-up of the timer
  // thread delays the messages of that call until playback catches up in the next one; with
  // real-time priority such a delay stays within a few milliseconds even on a busy machine,
  // without it the thread may wait longer. A wrong tick or tempo would move most messages.
  const double farOffMs = RealtimeAllowed() ? 10.0 : 25.0;
  size_t off = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].bytes, want[i].bytes) << "message " << i;
    size_t from = i < songStart ? 0 : songStart;
    double gotMs = got[i].timeMs - got[from].timeMs;
    double wantMs = want[i].timeMs - want[from].timeMs;
    EXPECT_NEAR(gotMs, wantMs, farOffMs) << "message " << i;
    if (std::abs(gotMs - wantMs) > 2.0) {
      ++off;
    }
  }
  EXPECT_LE(off, want.size() / 10) << off << " of " << want.size() << " messages off by > 2 ms";
  EXPECT_NEAR(got[songStart].timeMs - got[0].timeMs, want[songStart].timeMs - want[0].timeMs,
              2.0 + 1.0)
      << "the pre-roll lasts as long (give or take the timer call that ends it)";
}

TEST(CliPlay, SigtermReleasesEverySoundingNote) {
  SongBuilder song;
  song.Title("Interrupted").Timebase(48).Tempo(30);
  std::vector<Event> chord;
  for (uint8_t key : {48, 55, 60, 64}) {
    chord.push_back(Note(key, 0, 250, 100));
  }
  chord.push_back(Cmd(0x80, 250));
  song.Track(0).Events(chord);
  song.Track(1).Channel(0x11).Events({Cmd(0x80, 250), Note(36, 250, 250, 100)});
  PlayFolder f = MakeFolder("play-sigterm");

  std::vector<std::string> args = {"play"};
  args.insert(args.end(), kToRecorder.begin(), kToRecorder.end());
  args.push_back(song.WriteTemp("interrupted"));
  CliChild child(args, f.env);
  ASSERT_TRUE(child.WaitForLine("Playing Interrupted"));
  // Let the chord start (it begins after the play-start resets and lasts ten seconds); this
  // wait only places the signal inside the chord, with room on both sides for a busy machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  child.Signal(SIGTERM);
  CliRun run = child.Wait();
  EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.err;

  SmfFile recording;
  std::string error;
  ASSERT_TRUE(ReadSmfFile(f.recording, &recording, &error)) << error;
  std::map<std::pair<int, int>, int> sounding;
  int noteOns = 0;
  for (const TimedMessage& m : Messages(recording, kRecorderTrack)) {
    int kind = m.bytes[0] & 0xF0;
    if (kind == 0x90 && m.bytes[2] != 0) {
      ++noteOns;
      ++sounding[{m.bytes[0] & 0x0F, m.bytes[1]}];
    } else if (kind == 0x80 || kind == 0x90) {
      --sounding[{m.bytes[0] & 0x0F, m.bytes[1]}];
    }
  }
  EXPECT_EQ(noteOns, 4) << "the chord had begun and the later note had not";
  for (const auto& [note, count] : sounding) {
    EXPECT_EQ(count, 0) << "channel " << note.first << " key " << note.second;
  }
}

// A device that fails says why on stderr: here the built-in synth, whose only audio driver (JACK,
// with no server of that name) does not open, so the sound goes to a WAV file. --verbose adds
// the driver's own line.
// Port B left to the settings opens its device only for a song that sends on port B, and the
// line that names the song says where each port it uses plays.
TEST(CliPlay, PortBFromTheSettingsOpensOnlyForASongThatUsesIt) {
  struct Case {
    const char* title;
    uint8_t channelByte;  // bit 4: port B
    std::string line;
    bool synthOpened;
  };
  const Case cases[] = {
      {"OnA", 0x00, "Playing OnA (port A: MIDI Recorder)\n", false},
      {"OnB", 0x10, "Playing OnB (port A: MIDI Recorder, port B: Built-in Synth)\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SongBuilder song;
    song.Title(c.title).Timebase(48).Tempo(240);
    song.Track(0).Channel(c.channelByte).Events({Note(60, 12, 6, 100)});
    const std::string path = song.WriteTemp(std::string("port-b-") + c.title);
    PlayFolder f = MakeFolder(std::string("play-port-b-") + c.title);
    std::ofstream(f.dir + "/Taktor.ini") << "[OutPort]\nPort B=Built-in Synth\n";
    const std::string wav = f.dir + "/synth.wav";
    f.env.push_back({"TAKTOR_WAV_OUT", wav});
    f.env.push_back({"TAKTOR_AUDIO_DRIVER", "wav"});
    const CliRun run = RunCli({"play", "--port-a", "MIDI Recorder", path}, f.env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    EXPECT_EQ(std::ifstream(wav).good(), c.synthOpened) << run.err;
  }
}

// A device or a SoundFont the settings ask for that is not there: one warning line names what
// was asked for and what plays instead.
TEST(CliPlay, WhatTheSettingsAskForAndIsNotThereIsNamedWithWhatIsUsed) {
  SongBuilder song;
  song.Title("Warned").Timebase(48).Tempo(240);
  song.Track(0).Events({Note(60, 12, 6, 100)});
  const std::string path = song.WriteTemp("settings-warnings");
  struct Case {
    const char* name;
    std::vector<std::string> ports;
    std::string ini;  // Taktor.ini
    bool missingSoundFont;
    std::string warning;
    EnvList env = {{"TAKTOR_MIDI_DEVICE", "MIDI Recorder"}};
  };
  const Case cases[] = {
      {"port",
       {},
       "[OutPort]\nPort A=Gone Module\n",
       false,
       "taktor-cli: warning: port A: device 'Gone Module' of [OutPort] in Taktor.ini is not "
       "there; using the MIDI Mapper\n"},
      {"soundfont",
       {"--port-a", "Built-in Synth"},
       "",
       true,
       "taktor-cli: warning: Built-in Synth: SoundFont "},
      {"mapper",
       {},
       "",
       false,
       "taktor-cli: warning: MIDI Mapper: TAKTOR_MIDI_DEVICE 'No Such Module' is not there; "
       "using ",
       {{"TAKTOR_MIDI_DEVICE", "No Such Module"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayFolder f = MakeFolder(std::string("play-warning-") + c.name);
    std::ofstream(f.dir + "/Taktor.ini") << c.ini;
    const std::string missing = f.dir + "/missing.sf2";
    f.env.insert(f.env.end(), c.env.begin(), c.env.end());
    f.env.push_back({"TAKTOR_AUDIO_DRIVER", "wav"});
    f.env.push_back({"TAKTOR_WAV_OUT", f.dir + "/synth.wav"});
    if (c.missingSoundFont) {
      f.env.push_back({"TAKTOR_SOUNDFONT", missing});
    }
    std::vector<std::string> args = {"play"};
    args.insert(args.end(), c.ports.begin(), c.ports.end());
    args.push_back(path);
    const CliRun run = RunCli(args, f.env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const size_t at = run.err.find(c.warning);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.warning, at + 1), std::string::npos) << "said once: " << run.err;
    if (c.missingSoundFont) {
      EXPECT_NE(run.err.find(missing + " does not exist; using /"), std::string::npos) << run.err;
    }
  }
}

TEST(CliPlay, ASynthWithoutAudioOutputSaysWhyOnStderr) {
  SongBuilder song;
  song.Timebase(48).Tempo(240);
  song.Track(0).Events({Note(60, 12, 6, 100)});
  const std::string path = song.WriteTemp("synth-reason");
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "quiet");
    PlayFolder f = MakeFolder(verbose ? "play-synth-verbose" : "play-synth-reason");
    const std::string wav = f.dir + "/out.wav";
    f.env.push_back({"TAKTOR_AUDIO_DRIVER", "jack"});
    f.env.push_back({"JACK_DEFAULT_SERVER", "taktor-none-" + std::to_string(getpid())});
    f.env.push_back({"TAKTOR_WAV_OUT", wav});
    std::vector<std::string> args = {"play", "--port-a", "Built-in Synth", path};
    if (verbose) {
      args.insert(args.begin(), "--verbose");
    }
    const CliRun run = RunCli(args, f.env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("taktor-cli: warning: Built-in Synth: no audio output (audio driver "
                           "jack does not open"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("), writing " + wav + "\n"), std::string::npos) << run.err;
    const bool infoLine =
        run.err.find("taktor-cli: info: Built-in Synth: audio driver jack does not open") !=
        std::string::npos;
    EXPECT_EQ(infoLine, verbose) << run.err;
  }
}

}  // namespace
}  // namespace taktor::test
