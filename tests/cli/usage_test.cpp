// What taktor-cli tells the user: help for the program and each command, usage errors that point
// to the help, and one clear line for each file or value it cannot use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/processes/cli_process.h"
#include "tools/song_builder/song_builder.h"

namespace taktor::test {
namespace {

// Picks the captured output that Check searches. Help cases use kOut and error cases use kErr, so
// a text that appears on the other stream fails its case.
enum class Stream { kOut, kErr };

// One command line and the result it must give. The tables below fill it by position, so the order
// of the fields is part of every table.
struct Case {
  // The arguments without the program's name; an empty list runs the program with no command at
  // all.
  std::vector<std::string> args;
  // The cases here use 0 for help, 2 for a command line that is wrong and 1 for files that cannot
  // be used.
  int exitCode;
  Stream stream;                      // where the texts must appear
  // Each text is searched for on its own, so neither their order nor what stands between them is
  // checked.
  std::vector<std::string> expected;  // texts that must appear there
};

// Runs the cases in order under one environment. It uses only EXPECT checks, so a failing case
// does not keep the later ones from running.
void Check(const std::vector<Case>& cases, const EnvList& env) {
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) {
      line += a + " ";
    }
    // Adds the command line to any failure in this pass of the loop; without it a failure would
    // give only a line in Check, not the case. Arguments are joined without quotes, so "MIDI
    // Recorder" reads as two words.
    SCOPED_TRACE(line);
    CliRun run = RunCli(c.args, env);
    // Shows standard error on a mismatch even for help cases, since that is where the program
    // gives its reason.
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string& text = c.stream == Stream::kOut ? run.out : run.err;
    for (const std::string& e : c.expected) {
      EXPECT_NE(text.find(e), std::string::npos) << "missing \"" << e << "\" in:\n" << text;
    }
    // Only successful help must leave the other stream empty; for an error case nothing is checked
    // about standard output.
    if (c.exitCode == 0 && c.stream == Stream::kOut) {
      EXPECT_EQ(run.err, "") << "help goes to standard output only";
    }
  }
}

TEST(CliUsage, HelpDescribesTheProgramAndEachCommand) {
  const EnvList env = {{"TAKTOR_CONFIG_DIR", FreshFolder("usage-help")}};
  const std::string playUsage = "usage: taktor-cli play [options] FILE...";
  // Shared by `play --help`, `play -h` and `help play`, so the three spellings are held to the
  // same texts.
  const std::vector<std::string> playHelp = {
      playUsage,  "--port-a NAME|ID",      "--port-b NAME|ID", "--gs",
      "--gm",     "--all-controllers",     "--tempo BPM",      "--memo",
      "--repeat", "space  pause / resume", "q  quit",          "Exit status"};
  Check(
      {
          {{"--help"},
           0,
           Stream::kOut,
           {"taktor-cli play [options] FILE...", "taktor-cli devices", "taktor-cli info FILE...",
            "taktor-cli export SONG.rcp -o OUT.mid|OUT.wav", "COMMAND --help"}},
          {{"play", "--help"}, 0, Stream::kOut, playHelp},
          {{"play", "-h"}, 0, Stream::kOut, playHelp},
          {{"help", "play"}, 0, Stream::kOut, playHelp},
          {{"devices", "--help"}, 0, Stream::kOut, {"usage: taktor-cli devices", "MIDI Mapper"}},
          {{"info", "--help"}, 0, Stream::kOut, {"usage: taktor-cli info FILE...", "play bias"}},
          {{"export", "--help"},
           0,
           Stream::kOut,
           {"usage: taktor-cli export", "--resets", "--max-minutes N", "default 20", "--fade"}},
      },
      env);
}

TEST(CliUsage, UsageErrorsSayWhatIsWrongAndPointToTheHelp) {
  // A usable song, so that in the cases that pass its path the option or its value is the only
  // thing to complain about.
  SongBuilder song;
  // The tempo sets the limits expected below: 120 * 3/8 = 45 and 120 * 5/4 = 150, which makes 151
  // the first whole tempo too high. Change it and those texts must change too.
  song.Title("Usage").Timebase(48).Tempo(120);
  song.Track(0).Events({Note(60, 48, 40, 100)});
  const std::string path = song.WriteTemp("usage-song");
  // Serves as settings folder and as the target of the exports. The x.sf2 named below is never
  // created, so its case also shows that the wrong kind of export is reported rather than the
  // missing file.
  const std::string folder = FreshFolder("usage-errors");
  const EnvList env = {{"TAKTOR_CONFIG_DIR", folder}};
  // Several values sit just past a limit: 601 against 600, 21 against 20. Others are wrong in
  // another way: "nan" compares false with both ends of a range, so a plain below-or-above test
  // would let it through, and "-6dB" starts with a number in range but has text after it. The rate
  // 48000 and the gain "+3" are valid in themselves, so only the MIDI target can be the reason to
  // refuse them.
  Check(
      {
          {{}, 2, Stream::kErr, {"taktor-cli: a command is needed", "Try 'taktor-cli --help'."}},
          {{"bogus"}, 2, Stream::kErr, {"unknown command 'bogus'", "Try 'taktor-cli --help'."}},
          {{"play"},
           2,
           Stream::kErr,
           {"taktor-cli play: no song given", "Try 'taktor-cli play --help'."}},
          {{"play", "--loud", path}, 2, Stream::kErr, {"taktor-cli play: unknown option --loud"}},
          {{"info", path, "--loud"}, 2, Stream::kErr, {"taktor-cli info: unknown option --loud"}},
          {{"play", path, "--tempo"}, 2, Stream::kErr, {"--tempo needs a value"}},
          {{"play", "--tempo", "fast", path},
           2,
           Stream::kErr,
           {"--tempo wants beats per minute or a percentage, not 'fast'"}},
          {{"play", "--tempo", "130%", path},
           2,
           Stream::kErr,
           {"--tempo wants 38% to 125% of the song's tempo, not '130%'"}},
          // The engine takes 3/8 to 5/4 of the song's tempo 120.
          {{"play", "--port-a", "MIDI Recorder", "--tempo", "151", path},
           2,
           Stream::kErr,
           {"--tempo 151 is out of range for " + path, "accepts 45 to 150"}},
          {{"play", "--port-a", "No Such Port", path},
           2,
           Stream::kErr,
           {"no output device 'No Such Port' on port A; the devices are:", "  -1\tMIDI Mapper",
            "\tMIDI Recorder", "Try 'taktor-cli play --help'."}},
          {{"devices", "extra"}, 2, Stream::kErr, {"taktor-cli devices: takes no arguments"}},
          {{"info"}, 2, Stream::kErr, {"taktor-cli info: no song given"}},
          {{"export", path, "-o", folder + "/a.mid", "--max-minutes", "nan"},
           2,
           Stream::kErr,
           {"--max-minutes wants a number of minutes", "Try 'taktor-cli export --help'."}},
          // Options of the WAV export only are not silently dropped from a MIDI export.
          {{"export", path, "-o", folder + "/a.mid", "--soundfont", folder + "/x.sf2"},
           2,
           Stream::kErr,
           {"--soundfont applies to a WAV export only, not to " + folder + "/a.mid"}},
          // Every number is checked against the limits --help states.
          {{"export", path, "-o", folder + "/a.mid", "--max-minutes", "0.01"},
           2,
           Stream::kErr,
           {"--max-minutes wants a number of minutes from 0.05 to 1440, not '0.01'"}},
          {{"export", path, "-o", folder + "/a.mid", "--loops", "-1"},
           2,
           Stream::kErr,
           {"--loops wants a number of passes from 0 (for ever) to 999, not '-1'"}},
          {{"play", "--fade", "601", path},
           2,
           Stream::kErr,
           {"--fade wants a number of seconds from 0 to 600, not '601'"}},
          {{"play", "--gain", "21", path},
           2,
           Stream::kErr,
           {"--gain wants a number of dB from -60 to +20, not '21'"}},
          {{"export", path, "-o", folder + "/a.wav", "--gain", "-6dB"},
           2,
           Stream::kErr,
           {"--gain wants a number of dB from -60 to +20, not '-6dB'"}},
          {{"export", path, "-o", folder + "/a.wav", "--rate", "22050"},
           2,
           Stream::kErr,
           {"--rate wants 44100, 48000 or 96000, not '22050'"}},
          {{"export", path, "-o", folder + "/a.mid", "--rate", "48000"},
           2,
           Stream::kErr,
           {"--rate applies to a WAV export only"}},
          {{"export", path, "-o", folder + "/a.mid", "--gain", "+3"},
           2,
           Stream::kErr,
           {"--gain applies to a WAV export only"}},
      },
      env);
}

// An absolute tempo is checked against every song of the queue before the first one plays.
TEST(CliUsage, ATempoOutsideAnySongsRangeIsRefusedBeforeAnythingPlays) {
  SongBuilder fast;
  fast.Title("Fast").Timebase(48).Tempo(200);
  fast.Track(0).Events({Note(60, 48, 40, 100)});
  SongBuilder slow;
  slow.Title("Slow").Timebase(48).Tempo(120);
  slow.Track(0).Events({Note(62, 48, 40, 100)});
  // The song that accepts 160 goes first in the queue. With the order turned round, a check of the
  // first song alone would be enough to pass this test.
  const std::string first = fast.WriteTemp("tempo-fast");
  const std::string second = slow.WriteTemp("tempo-slow");
  const std::string folder = FreshFolder("usage-tempo-queue");
  // The last check takes the absence of this file as proof, so it must not exist before the run.
  const std::string recording = folder + "/recording.mid";
  const EnvList env = {{"TAKTOR_CONFIG_DIR", folder}, {"TAKTOR_RECORD_OUT", recording}};
  // 160 suits the first song (75 to 250) but not the second (45 to 150).
  const CliRun run =
      RunCli({"play", "--port-a", "MIDI Recorder", "--tempo", "160", first, second}, env);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  // The message must name the second song and its own limits, not those of the song at the head of
  // the queue.
  EXPECT_NE(run.err.find("--tempo 160 is out of range for " + second +
                         ": its tempo 120 accepts 45 to 150"),
            std::string::npos)
      << run.err;
  // "Playing" is the word the other tests look for when a song starts.
  EXPECT_EQ(run.out.find("Playing"), std::string::npos) << "nothing played: " << run.out;
  // A stream opened for reading is good only if the file could be opened, so this fails as soon as
  // a recording exists.
  EXPECT_FALSE(std::ifstream(recording).good()) << "nothing was sent to the device";
}

// Paths read from a queue file reach the terminal as the song texts do: without escape
// sequences, and decoded from Shift-JIS when they are not UTF-8.
TEST(CliUsage, PathsFromAQueueFileArePrintedSafely) {
  const std::string folder = FreshFolder("usage-queue-paths");
  // In the text written here, '[' and '.' end the hex escapes before them; a hex digit in their
  // place would be read as part of the escape. The temporary stream closes at the end of its
  // statement, so the list is complete on disk before the program reads it.
  const std::string list = folder + "/list.rcq";
  // "曲" in Shift-JIS is 8B C8.
  std::ofstream(list) << "*Taktor:x\r\n/no/such/\x1b[31mred.rcp\r\n/no/such/\x8b\xc8.rcp\r\n";
  const CliRun run = RunCli({"play", list}, {{"TAKTOR_CONFIG_DIR", folder}});
  // The command line itself is right and only the files fail, hence 1 and not 2.
  EXPECT_EQ(run.exitCode, 1);
  // Looks for the escape byte alone, which catches any sequence that begins with it.
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  // The whole sequence has to go, not just its first byte: were "[31m" left behind, the path would
  // not read "/no/such/red.rcp".
  EXPECT_NE(run.err.find("/no/such/red.rcp: refused"), std::string::npos) << run.err;
  // The two bytes 8B C8 must come out as the three UTF-8 bytes of the character, E6 9B B2.
  EXPECT_NE(run.err.find("/no/such/曲.rcp: refused"), std::string::npos) << run.err;
}

// Blanks and tabs after a path in a queue file are not part of it: the song plays, and a nested
// queue file so written is still reported.
TEST(CliUsage, TrailingBlanksOnAQueueLineAreIgnored) {
  const std::string folder = FreshFolder("usage-queue-blanks");
  SongBuilder song;
  // The title is what the "Playing Blank" check below finds in the output.
  song.Title("Blank").Track(0).Events({Note(60, 4, 2, 100)});
  const std::string list = folder + "/list.rcq";
  // The song's path is followed by blank, tab, blank, and would name no existing file if they were
  // kept. The nested entry ends in a tab, which would hide its .rcq ending. The stream is a
  // temporary, so the file is closed before the run starts.
  std::ofstream(list) << "*Taktor:x\r\n"
                      << song.WriteTemp("usage-blanks") << " \t \r\nother.rcq\t\r\n";
  const CliRun run =
      RunCli({"play", "--port-a", "MIDI Recorder", list},
             {{"TAKTOR_CONFIG_DIR", folder}, {"TAKTOR_RECORD_OUT", folder + "/recording.mid"}});
  // A skipped nested list does not make the run fail when another entry plays.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Playing Blank"), std::string::npos) << run.out;
  // The colon directly after "other.rcq" shows that the tab was cut off and not merely tolerated.
  EXPECT_NE(run.err.find(list + ": skipped other.rcq: a queue file cannot list queue files"),
            std::string::npos)
      << run.err;
}

// A relative path in a queue file names the song beside the queue file, so a list plays from
// any folder; a path found only from the current folder still plays, as the player takes it.
TEST(CliUsage, RelativeQueuePathsAreFoundBesideTheQueueFile) {
  const std::string folder = FreshFolder("usage-queue-relative");
  std::filesystem::create_directory(folder + "/songs");
  SongBuilder beside;
  beside.Title("Beside").Track(0).Events({Note(60, 4, 2, 100)});
  SongBuilder here;
  here.Title("Here").Track(0).Events({Note(62, 4, 2, 100)});
  WriteFileAt(folder + "/songs/beside.rcp", beside.Build());
  // Written relative to the working folder, so the test relies on the program being started in
  // that same folder.
  const std::string cwdSong = "usage-queue-relative-here.rcp";  // in the test's own folder
  WriteFileAt(cwdSong, here.Build());
  // Were both folders the same, each path would be found either way and the test could not tell
  // the two lookups apart.
  ASSERT_NE(std::filesystem::current_path(), std::filesystem::path(folder));
  const std::string list = folder + "/list.rcq";
  // The first entry exists only beside the list and the second only in the working folder, so each
  // needs a different lookup to play.
  std::ofstream(list) << "*Taktor:x\r\nsongs/beside.rcp\r\n" << cwdSong << "\r\n";
  const CliRun run =
      RunCli({"play", "--port-a", "MIDI Recorder", list},
             {{"TAKTOR_CONFIG_DIR", folder}, {"TAKTOR_RECORD_OUT", folder + "/recording.mid"}});
  // Done before the checks, so the working folder is tidied whatever they find.
  std::filesystem::remove(cwdSong);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Playing Beside"), std::string::npos) << run.out << run.err;
  EXPECT_NE(run.out.find("Playing Here"), std::string::npos) << run.out << run.err;
}

// Options take their value after '=' too; a nested queue file is reported, not dropped silently.
TEST(CliUsage, OptionValuesAfterAnEqualsSignAndNestedQueueFiles) {
  const std::string folder = FreshFolder("usage-equals");
  const std::string list = folder + "/list.rcq";
  // The only entry is itself a queue file, so this list gives no song to play; the exit code of
  // the first run is left unchecked.
  std::ofstream(list) << "*Taktor:x\r\nother.rcq\r\n";
  const CliRun nested = RunCli({"play", list}, {{"TAKTOR_CONFIG_DIR", folder}});
  EXPECT_NE(nested.err.find(list + ": skipped other.rcq: a queue file cannot list queue files"),
            std::string::npos)
      << nested.err;
  // Each message shows that the argument was split at '='. "--loops=x" must be known as --loops,
  // "--memo=1" as a switch that takes no value, and "--bogus=1" must be reported without its "=1".
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"play", "--loops=x", list}, "--loops wants a number of passes"},
      {{"play", "--memo=1", list}, "--memo takes no value"},
      {{"play", "--bogus=1", list}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args, {{"TAKTOR_CONFIG_DIR", folder}});
    // The list has no playable song, yet the result must be 2 and not 1: the faulty option
    // decides.
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  SongBuilder song;
  song.Track(0).Events({Note(60, 4, 2, 100)});
  // Uses the long --output where the other tests use -o, and needs both values after '=' to be
  // accepted for the export to succeed.
  const CliRun exported = RunCli(
      {"export", song.WriteTemp("usage-equals"), "--output=" + folder + "/a.mid", "--loops=1"},
      {{"TAKTOR_CONFIG_DIR", folder}});
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  // The file at this path shows that the text after "--output=" was taken as the target.
  EXPECT_TRUE(std::filesystem::exists(folder + "/a.mid"));
}

TEST(CliUsage, FilesThatCannotBeUsedGetOneLineEach) {
  const std::string folder = FreshFolder("usage-files");
  // Neither this path nor the next is ever created.
  const std::string missing = folder + "/missing.rcp";
  const std::string missingList = folder + "/missing.rcq";
  // A single line, "a.rcp", without the "*Taktor:" opening that a queue file needs.
  const std::string plainList = WriteTempFile("usage-plain.rcq", {'a', '.', 'r', 'c', 'p', '\n'});
  // 1 + 300 + 4 = 305 bytes, over the limit of 259. The file does not exist either, so the
  // expected text shows that the length is reported ahead of a failed open.
  const std::string tooLong = "/" + std::string(300, 'x') + ".rcp";
  // The opening line is valid but nothing follows it, which must be told apart from a file that is
  // not a queue file.
  const std::string emptyList =
      WriteTempFile("usage-empty.rcq", {'*', 'T', 'a', 'k', 't', 'o', 'r', ':', '\n'});
  const EnvList env = {{"TAKTOR_CONFIG_DIR", folder}};
  // The second case passes three bad files at once: each must get its line, so the first failure
  // may not end the run, and the closing "no songs to play" comes on top of them.
  Check(
      {
          {{"play", "--port-a", "MIDI Recorder", missing},
           1,
           Stream::kErr,
           {missing + ": refused: cannot open the file: No such file or directory"}},
          {{"play", missingList, plainList, tooLong},
           1,
           Stream::kErr,
           {missingList + ": refused: cannot open the file: No such file or directory",
            plainList + ": refused: not a queue file: its first line does not begin with "
                        "\"*Taktor:\"",
            tooLong + ": refused: the path is longer than 259 bytes",
            "taktor-cli play: no songs to play"}},
          {{"play", emptyList},
           1,
           Stream::kErr,
           {emptyList + ": the queue file lists no songs", "taktor-cli play: no songs to play"}},
          {{"info", missing},
           1,
           Stream::kErr,
           {missing + ": refused: cannot open the file: No such file or directory"}},
          {{"info", folder},
           1,
           Stream::kErr,
           {folder + ": refused: cannot open the file: Is a directory"}},
      },
      env);
}

// A list without ALSA's or JACK's ports says which of them is not there.
TEST(CliUsage, DevicesSayWhichMidiSystemIsNotThere) {
  // JACK is made absent by pointing its client library at a server name that holds this process's
  // id, so the result does not depend on a JACK server the machine may be running.
  const std::string folder = FreshFolder("devices-missing");
  const CliRun run =
      RunCli({"devices"}, {{"TAKTOR_CONFIG_DIR", folder},
                           {"JACK_DEFAULT_SERVER", "taktor-none-" + std::to_string(getpid())}});
  // A missing MIDI system is only reported; the listing itself still succeeds.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("-1\tMIDI Mapper\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("MIDI Mapper forwards to"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("taktor-cli devices: no JACK server is running: no JACK MIDI ports are "
                         "listed\n"),
            std::string::npos)
      << run.err;
  // ALSA is not switched off here, so the test asks the machine whether the sequencer device is
  // there.
  const bool sequencer = std::filesystem::exists("/dev/snd/seq");
  // Compares two truth values, so it fails both when the message is missing without a sequencer
  // and when it appears although there is one.
  EXPECT_EQ(run.err.find("taktor-cli devices: no ALSA sequencer (/dev/snd/seq is not there)") !=
                std::string::npos,
            !sequencer)
      << run.err;
}

}  // namespace
}  // namespace taktor::test

namespace taktor::test {
namespace {

// `devices` says which SoundFonts the built-in synth plays: the GS set the install step
// installs (over a General MIDI SoundFont), or the one the settings or TAKTOR_SOUNDFONT name.
TEST(CliUsage, DevicesNameTheSynthsSoundFonts) {
  const std::string folder = FreshFolder("devices-soundfont");
  // The expected texts name installed files, so this test needs these SoundFonts on the machine.
  const std::string gs = "/usr/share/sounds/sf2/FluidR3_GS.sf2";
  const std::string gm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  // The first case leaves the name of the underlying font open and checks only its folder. The
  // second ends in a newline, so a font named by the variable must stand alone with no " over "
  // part. The third names a file that does not exist and expects the installed set instead of an
  // error.
  const struct {
    const char* name;
    EnvList env;
    std::string says;
  } cases[] = {
      {"the system's", {}, "Built-in Synth plays: " + gs + " over /usr/share/sounds/sf2/"},
      {"the variable's", {{"TAKTOR_SOUNDFONT", gm}}, "Built-in Synth plays: " + gm + "\n"},
      {"a missing one",
       {{"TAKTOR_SOUNDFONT", folder + "/none.sf2"}},
       "Built-in Synth plays: " + gs + " over "},
  };
  SongBuilder song;
  song.Track(0).Events({Note(60, 24, 20, 100)});
  const std::string path = song.WriteTemp("devices-soundfont");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the case is const and the settings folder still has to be added to its
    // variables.
    EnvList env = c.env;
    env.push_back({"TAKTOR_CONFIG_DIR", folder});
    const CliRun run = RunCli({"devices"}, env);
    // A failed ASSERT leaves the whole test, so the remaining cases are not run after it.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    // info says it with --verbose, on stderr among the log's lines.
    const CliRun info = RunCli({"--verbose", "info", path}, env);
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // Uses the same text as the check on `devices`, so the two commands must agree on the fonts.
    EXPECT_NE(info.err.find("info: " + c.says), std::string::npos) << info.err;
  }
}

}  // namespace
}  // namespace taktor::test
