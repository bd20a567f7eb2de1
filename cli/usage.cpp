/*
 * Holds the help texts as constants and picks one by command. HelpText maps a command to its text
 * and PrintHelp sends that to standard output, while UsageError sends a short message to standard
 * error with a pointer to the same help, named through CommandName. Both printers return the exit
 * status instead of ending the program, so a caller can pass it on. The two switches over Command
 * have to stay in step.
 */
#include "cli/usage.h"

#include <cstdio>

namespace taktor::cli {
namespace {

// The text for Command::kNone. Adjacent literals join into one string, so each source line carries
// its own \n and a bare "\n" makes a blank line. A new command needs a usage line here as well as
// a text of its own, since this is the list shown when no command is named.
constexpr char kOverview[] =
    "taktor-cli: plays, inspects and exports Recomposer songs (.rcp).\n"
    "\n"
    "usage: taktor-cli play [options] FILE...   play songs and queue files (.rcq) in order\n"
    "       taktor-cli devices                  list the MIDI output devices\n"
    "       taktor-cli info FILE...             show the title, memo and tracks of songs\n"
    "       taktor-cli export SONG.rcp -o OUT.mid|OUT.wav [options]\n"
    "                                           write a song as a MIDI file or a WAV file\n"
    "\n"
    "A song given as - is read from standard input; -- ends the options (a song whose name\n"
    "starts with - follows it); a short option takes its value in the same word (-oOUT.mid).\n"
    "Output that cannot be written (a full disk) makes the exit status 1.\n"
    "\n"
    "'taktor-cli COMMAND --help' describes the options of a command. --verbose, with any\n"
    "command, adds the log's information and debug lines (the reasons behind device and\n"
    "synth failures) to its warnings and errors on standard error.\n";

// The per cent range is the engine's ratio range in whole numbers: 3/8 is 37.5%, so 38 is the
// lowest whole per cent inside it, and 5/4 is 125%. For a song at 120 BPM that means 45 to 150
// BPM. The bare % signs can stand because PrintHelp writes the text with fputs; as a printf format
// they would be read as conversions. The 2 for a usage error is kExitUsage, and 128 plus the
// signal number gives 130 for Ctrl-C (SIGINT is 2), 143 for SIGTERM (15) and 129 for SIGHUP (1).
constexpr char kPlay[] =
    "usage: taktor-cli play [options] FILE...\n"
    "Plays songs (.rcp, .r36, .g36, .g18) and the songs listed in queue files (.rcq), one\n"
    "after another; a song that does not load is reported and skipped. A relative path in a\n"
    "queue file names the song beside the queue file when it is there, else it is taken\n"
    "from the current folder, as the player takes it.\n"
    "\n"
    "  --port-a NAME|ID     output device of port A, by name or id ('taktor-cli devices');\n"
    "                       default: Port A of [OutPort] in Taktor.ini, else the MIDI Mapper\n"
    "  --port-b NAME|ID     the same for port B; left to the settings, port B's device is\n"
    "                       opened only for a song that plays on port B\n"
    "  --gs                 send a GS reset before each song\n"
    "  --gm                 send a GM reset before each song\n"
    "  --all-controllers    send Reset All Controllers before each song\n"
    "                       (without these: each device's reset choice in Taktor.ini)\n"
    "  --tempo BPM|N%       play at this tempo, or at N% (38 to 125) of each song's own\n"
    "                       tempo; the engine accepts 3/8 to 5/4 of a song's tempo, and a\n"
    "                       BPM outside that for any song of the queue is refused before\n"
    "                       anything plays\n"
    "  --loops N            a loop that repeats for ever ends after N passes (0 to 999;\n"
    "                       0 = for ever; default 2)\n"
    "  --fade SECONDS       fade such a song out over the last SECONDS of its last pass\n"
    "                       (0 to 600; default 8)\n"
    "  --no-control-files   do not send the control files a song names (its CM6/GSD\n"
    "                       module set-up, found in the song's folder)\n"
    "  --gain DB            the built-in synth's level, -60 to +20 dB (default 0)\n"
    "  --mute CHANNELS      strike no notes on these channels, such as A1,A10,B3 (port A\n"
    "                       or B, channel 1-16); their controllers and programs still go\n"
    "  --solo CHANNELS      strike notes only on these channels (with --mute: those of them\n"
    "                       not muted)\n"
    "  --mute-track N,...   strike no notes of these song tracks (1 to 36)\n"
    "  --transpose N        move every note N semitones (-24 to +24), except those of rhythm\n"
    "                       tracks and drum channels (channel 10, GS drum parts)\n"
    "  --start TIME|bar:N   start each song there (a time as m:ss or m:ss.d, or measure N):\n"
    "                       the song is read silently up to it, then its exclusives and\n"
    "                       each channel's program, controllers and bend are sent first\n"
    "  --memo               print each song's memo before it plays\n"
    "  --repeat             go on with the first song after the last\n"
    "\n"
    "On a terminal a status line shows the title, elapsed and total time, the place in the\n"
    "queue (2/3), the bar, the tempo now / the tempo set, and the progress. Keys:\n"
    "  space  pause / resume     s  stop (space starts again)\n"
    "  n      next song          p  previous song (after 2 seconds: restart this one)\n"
    "  + -    tempo up / down    q  quit\n"
    "  left right  back / on 5 seconds (with Shift: a measure)   Home  the song's start\n"
    "  1-9 0  mute / un-mute channel 1-9, 10 of port A (channels 11-16 and port B: --mute\n"
    "         and --solo only)\n"
    "  t T    transpose a semitone down / up\n"
    "n after the last song goes on with the first, p on the first with the last.\n"
    "After s the program no longer ends with the last song: the first one waits, stopped.\n"
    "Ctrl-C stops as q does; Ctrl-Z pauses the song before the program is suspended.\n"
    "Without a terminal the songs play straight through.\n"
    "\n"
    "Exit status: 0 when every song played, 1 when a song was refused or could not start,\n"
    "2 for a usage error, 128 + the signal number after Ctrl-C, SIGTERM or SIGHUP.\n";

// The play text sends users to this command for the values of --port-a and --port-b, so the
// wording on ids and names has to agree in both. The text spells out the line format (id, tab,
// name) and speaks to scripts, so a change to the listing has to be made here as well.
constexpr char kDevices[] =
    "usage: taktor-cli devices\n"
    "Lists the MIDI output devices in id order, one a line: the id, a tab, the name. Ids and\n"
    "names are what --port-a and --port-b take. The program's own devices keep their ids in\n"
    "every run (the MIDI Mapper -1, the built-in synth, the recorder, the S-MPU ports 0x1000\n"
    "and 0x1001); the system's ports follow its port order, so scripts should name them.\n"
    "Below the list: which ids are fixed, the device the MIDI Mapper forwards to, and the\n"
    "SoundFonts the built-in synth plays.\n"
    "A line on standard error says when ALSA's sequencer (/dev/snd/seq) or a JACK server\n"
    "is not there, and so none of its ports are listed.\n";

// A refused file is described with exit status 1, whereas UsageError returns 2, so a script can
// tell a bad file from a bad command line.
constexpr char kInfo[] =
    "usage: taktor-cli info FILE...\n"
    "Shows each song's title and memo, timebase, tempo, play bias, the control files it\n"
    "names (and whether each is in its folder) and length, one line per track that holds\n"
    "events (channel, key and step shift, mute, events, comment) and the numbers of the\n"
    "empty ones. A queue file (.rcq) stands for the songs it lists. A file the engine\n"
    "refuses gets one line on standard error and makes the exit status 1; the other files\n"
    "are still shown.\n";

// --mute, --solo, --mute-track and --transpose are explained in the play text alone, so that text
// has to keep describing them. --loops and --fade are written out in both with the same ranges and
// defaults, and a change belongs in both. The default kind depends on the form: mid for -o DIR/,
// wav for --stems. The example stem name follows PlanStems, which joins ChannelTag(0), "A01", a
// hyphen, the instrument's name and the extension. The limits of --max-minutes come to 3 seconds
// (0.05 x 60) and one day (1440 / 60 = 24 hours).
constexpr char kExport[] =
    "usage: taktor-cli export SONG.rcp -o OUT.mid|OUT.wav [options]\n"
    "       taktor-cli export SONG... -o DIR/ [--format KIND] [-j N] [--force] [options]\n"
    "       taktor-cli export SONG.rcp --stems DIR [--format KIND] [-j N] [--force] [options]\n"
    "Writes the song as playback would send it: a Standard MIDI File (format 1: a conductor\n"
    "track with the title, memo, time signature, key and every tempo, then one track per song\n"
    "track that sends anything, named after its comment, with its port and channel) or a WAV\n"
    "file from the built-in synth.\n"
    "\n"
    "  -o, --output FILE    the file to write; its extension (.mid, .wav, .flac, .ogg for\n"
    "                       Ogg Vorbis, .opus for Ogg Opus at 48000 Hz) chooses the kind;\n"
    "                       audio files other than WAV carry the title and memo as tags\n"
    "                       (a device or FIFO such as /dev/stdout is written straight into;\n"
    "                       - is standard output)\n"
    "  --format KIND        mid, wav, flac, ogg or opus, for a FILE without such an extension\n"
    "                       (and for -o DIR/; default mid)\n"
    "  -o DIR/              several songs: one file each in DIR, named after the song\n"
    "  -j, --jobs N         into DIR/: N exports at once (1 to 64; default: the processors\n"
    "                       shared among the render threads)\n"
    "  --force              into DIR/: replace files that are there (else they are kept and\n"
    "                       count as failed)\n"
    "  --start TIME|bar:N   begin there (a time as m:ss or m:ss.d, or measure N), with what\n"
    "                       the song sent before it at tick 0: its exclusives, then each\n"
    "                       channel's bank, program, controllers, bend and pressure\n"
    "  --end TIME|bar:N     end there (at the first tick of measure N); later than --start\n"
    "  --stems DIR          one audio file per channel that plays (default wav), named after\n"
    "                       the channel and its instrument (DIR/A01-Acoustic-Grand-Piano.wav);\n"
    "                       each is the whole song with that channel's notes only, so that\n"
    "                       together they sound as the mix; -j and --force as for DIR/\n"
    "  --resets             begin with the reset messages of a play start, with their pauses\n"
    "  --gs, --gm, --all-controllers\n"
    "                       add a GS reset, a GM reset, Reset All Controllers to them\n"
    "                       (each implies --resets)\n"
    "  --loops N            a loop that repeats for ever ends after N passes (0 to 999;\n"
    "                       0 = for ever; default 2)\n"
    "  --fade SECONDS       fade such a song out over the last SECONDS of its last pass\n"
    "                       (0 to 600; default 8); in a WAV export also the SECONDS before\n"
    "                       a cut by --max-minutes\n"
    "  --no-control-files   leave out the control files a song names (its CM6/GSD module\n"
    "                       set-up, sent before the song)\n"
    "  --max-minutes N      cut the song after N minutes, releasing every sounding note\n"
    "                       (0.05 to 1440; default 20)\n"
    "  --max-size SIZE      fail as soon as the file would grow beyond SIZE (1K to 4G;\n"
    "                       default 2G)\n"
    "  --merge-ports        MIDI only: one track per port, not one per song track\n"
    "  --soundfont PATH     WAV only: the SoundFont (default: a GS set where one is\n"
    "                       installed, else a General MIDI SoundFont; one that does not\n"
    "                       exist is warned of and the default is used)\n"
    "  --gain DB            WAV only: the synth's level, -60 to +20 dB (default 0)\n"
    "  --rate HZ            WAV only: 44100, 48000 or 96000 samples a second (default 44100)\n"
    "  --no-limiter         WAV only: no limiter on loud passages (they may clip)\n"
    "  --mute CHANNELS, --solo CHANNELS, --mute-track N,..., --transpose N\n"
    "                       as for play ('taktor-cli play --help')\n"
    "\n"
    "The file is written beside OUT and renamed into place when complete: a refused song, a\n"
    "bad option or Ctrl-C leaves an existing OUT as it was. On a terminal a WAV export shows\n"
    "how far it has come and how fast on standard error.\n";

}  // namespace

// Returns a string literal, which lives as long as the program, so a caller may keep the pointer
// and must not free it. It is never null, which UsageError relies on when it builds a std::string
// from it. UsageError also puts the word into the command it suggests, so it has to be the one a
// user types.
const char* CommandName(Command command) {
  switch (command) {
    case Command::kPlay:
      return "play";
    case Command::kDevices:
      return "devices";
    case Command::kInfo:
      return "info";
    case Command::kExport:
      return "export";
    // Listed although it does nothing: with each enumerator named and no default, a compiler's
    // switch warning can point out a command added to the enum but not here.
    case Command::kNone:
      break;
  }
  return "";
}

const char* HelpText(Command command) {
  switch (command) {
    case Command::kPlay:
      return kPlay;
    case Command::kDevices:
      return kDevices;
    case Command::kInfo:
      return kInfo;
    case Command::kExport:
      return kExport;
    case Command::kNone:
      break;
  }
  // Reached for kNone, so the result is never null and PrintHelp can hand it to fputs unchecked.
  return kOverview;
}

// Stops at the first match, so the place of the help option among the arguments does not matter;
// an empty list gives false.
bool WantsHelp(const Args& args) {
  for (const std::string& a : args) {
    // Whole words are compared: "-hx" does not match.
    if (a == "-h" || a == "--help") {
      return true;
    }
  }
  return false;
}

int PrintHelp(Command command) {
  // fputs adds no newline, so each help text has to end with its own.
  std::fputs(HelpText(command), stdout);
  return 0;
}

int UsageError(Command command, const std::string& message) {
  const std::string name = CommandName(command);
  // An empty name means kNone: the error came before a command was known, so the hint points to
  // the general help.
  if (name.empty()) {
    // The message is a %s argument and not the format, so a per cent sign in it, as in a tempo of
    // 130%, prints as it stands. The format supplies the newline, so messages come without one.
    std::fprintf(stderr, "taktor-cli: %s\nTry 'taktor-cli --help'.\n", message.c_str());
  } else {
    // For kPlay and the message "no song" this prints "taktor-cli play: no song" and, on the next
    // line, "Try 'taktor-cli play --help'."
    std::fprintf(stderr, "taktor-cli %s: %s\nTry 'taktor-cli %s --help'.\n", name.c_str(),
                 message.c_str(), name.c_str());
  }
  return kExitUsage;
}

}  // namespace taktor::cli
