// "夜明けのテーマ" (Theme of Dawn): the demo song, in D major, 4/4, tempo 120, timebase 48.
//
// Form (bars): intro 4 | A 8, played twice (a loop) | B 8 | A' 4, whose first three bars the
// melody borrows from A with same-measure references | coda 4, slowing down.
// Every track starts with a 24-tick set-up (GS reset and reverb macro from the header's user
// exclusives on the melody track, program and controllers on each track).
#include "tools/demo_song/demo_song.h"

#include <map>
#include <string>

#include "tools/demo_song/track_writer.h"

namespace taktor::tools {
namespace {

using test::Cmd;
using test::ControlChange;
using test::Event;
using test::Tempo;

// Each track spends exactly these ticks before its first bar: the melody on its first exclusive,
// the others on a rest. A track with a different amount would run early or late against the others
// for the whole song.
constexpr int kSetUpTicks = 24;

const char* const kIntro[] = {"Dmaj7", "Gmaj7", "Em7", "A7"};
const char* const kA[] = {"D", "A/C#", "Bm", "F#m", "G", "D/F#", "Em7", "A7"};
const char* const kB[] = {"G", "A", "F#m", "Bm", "Em7", "A", "Dmaj7", "A7"};
const char* const kAPrime[] = {"D", "A/C#", "Bm", "G-A"};  // G-A: two beats each
const char* const kCoda[] = {"G", "A", "D", "D"};

struct Chord {
  std::vector<int> voicing;  // string voicing around middle C
  int bass;                  // bass key
};

// The map is built on the first call and lives until exit, so the returned reference stays valid.
// at() throws std::out_of_range for a name that is not in the table, and "G-A" is one: callers
// split that bar into G and A before looking anything up.
const Chord& ChordNamed(const std::string& name) {
  static const std::map<std::string, Chord> kChords = {
      {"D", {{62, 66, 69}, 38}},         {"Dmaj7", {{62, 66, 69, 73}, 38}},
      {"Gmaj7", {{62, 66, 67, 71}, 43}}, {"Em7", {{62, 64, 67, 71}, 40}},
      {"A7", {{61, 64, 67, 69}, 45}},    {"A/C#", {{61, 64, 69}, 37}},
      {"Bm", {{62, 66, 71}, 35}},        {"F#m", {{61, 66, 69}, 42}},
      {"G", {{62, 67, 71}, 43}},         {"D/F#", {{66, 69, 74}, 42}},
      {"A", {{61, 64, 69}, 45}},
  };
  return kChords.at(name);
}

// ---- Melody (flute) -------------------------------------------------------------------------

const char* const kMelodyIntro[] = {"r/w", "r/w", "r/h F#4/q A4/q", "E5/dh r/q"};
// The lengths in each string have to add up to a bar, or Melody() throws. The first one gives 48 +
// 24 + 24 + 96 = 192 ticks.
const char* const kMelodyA[] = {
    "F#5/q E5/e D5/e A4/h", "B4/q C#5/e D5/e E5/h",      "F#5/q G5/e F#5/e E5/q D5/q",
    "C#5/dh r/q",           "B4/q D5/q G5/q F#5/e E5/e", "F#5/q A5/q D5/h",
    "G5/q F#5/q E5/q D5/q", "E5/h C#5/q A4/q",
};
const char* const kMelodyB[] = {
    "D6/dq B5/e A5/q G5/q",
    "A5/h E5/h",
    "F#5/q E5/e F#5/e A5/q C#6/q",
    "B5/dh r/q",
    "G5/q A5/e B5/e E6/q D6/q",
    "C#6/q B5/q A5/q G5/q",
    "F#5/h A5/h",
    "G5/q E5/q C#5/q A4/q",
};
const char* const kMelodyAPrimeLast = "B4/q D5/q E5/q C#5/q";
const char* const kMelodyCoda[] = {"D5/h B4/h", "C#5/h E5/h", "D5/w", "D5/w"};

std::vector<Event> Melody() {
  TrackWriter w;
  // The whole set-up time follows the reset, so the macro, program and controllers come 24 ticks
  // later, when the other tracks' opening rests end.
  w.Add({0x90, kSetUpTicks, 0, 0});  // user exclusive 1: GS reset
  w.Add({0x91, 0, 4, 0});            // user exclusive 2: reverb macro Hall 2
  w.Add(Cmd(0xE2, 0, 73, 0));        // flute
  w.Add(ControlChange(7, 127));
  w.Add(ControlChange(10, 64));
  w.Add(ControlChange(91, 60));
  for (int bar = 0; bar < 4; ++bar) {
    w.Melody(kMelodyIntro[bar], 96);
    w.EndBar();
  }
  w.LoopStart();
  // Measures count from 0 and the set-up belongs to the first. With four intro bars closed this is
  // 4, so the references below name measures 4, 5 and 6.
  const int firstAMeasure = w.NextMeasure();
  for (int bar = 0; bar < 8; ++bar) {
    w.Melody(kMelodyA[bar], bar % 2 == 0 ? 104 : 96);
    w.EndBar();
  }
  // The other tracks also play these eight bars twice; the counts have to agree or the parts drift
  // apart.
  w.LoopEnd(2);
  for (int bar = 0; bar < 8; ++bar) {
    w.Melody(kMelodyB[bar], bar % 2 == 0 ? 110 : 100);
    w.EndBar();
  }
  for (int bar = 0; bar < 3; ++bar) {
    // A reference stands for a complete bar and replays A's notes with their velocities, so no
    // EndBar() follows; one here would add an empty measure.
    w.SameMeasure(firstAMeasure + bar);
  }
  w.Melody(kMelodyAPrimeLast, 96);
  w.EndBar();
  // The coda slows down: 15/16 of the tempo, then gradually to 5/8.
  w.Add(Tempo(60));
  w.Melody(kMelodyCoda[0], 96);
  w.EndBar();
  w.Melody(kMelodyCoda[1], 92);
  w.EndBar();
  // The ratio counts in 64ths: 60/64 is 15/16, or 112.5 from a tempo of 120, and 40/64 is 5/8, or
  // 75.
  w.Add(Tempo(40, 0, 1));
  // At 100 percent the gate is the full 192 ticks, so this D reaches the next bar's D without a
  // gap. The last note's 96 percent gives 184.
  w.Melody(kMelodyCoda[2], 88, 100);
  w.EndBar();
  w.Melody(kMelodyCoda[3], 80, 96);
  return w.Finish();
}

// ---- Strings --------------------------------------------------------------------------------

void StringsBar(TrackWriter& w, const std::string& name, int velocity) {
  if (name == "G-A") {
    w.Chord(ChordNamed("G").voicing, kHalf, kHalf - 4, velocity);
    w.Chord(ChordNamed("A").voicing, kHalf, kHalf - 4, velocity);
  } else {
    // The gate stops 4 ticks short, so a key shared by neighbouring chords is released before it
    // is struck again: 62 and 66 occur in both Dmaj7 and Gmaj7.
    w.Chord(ChordNamed(name).voicing, kBar, kBar - 4, velocity);
  }
  w.EndBar();
}

std::vector<Event> Strings() {
  TrackWriter w;
  w.Rest(kSetUpTicks);
  w.Add(Cmd(0xE2, 0, 48, 0));  // strings
  w.Add(ControlChange(7, 56));
  w.Add(ControlChange(10, 44));
  w.Add(ControlChange(91, 80));
  for (const char* chord : kIntro) {
    StringsBar(w, chord, 70);
  }
  w.LoopStart();
  for (const char* chord : kA) {
    StringsBar(w, chord, 76);
  }
  w.LoopEnd(2);
  for (const char* chord : kB) {
    StringsBar(w, chord, 84);
  }
  for (const char* chord : kAPrime) {
    StringsBar(w, chord, 76);
  }
  for (const char* chord : kCoda) {
    StringsBar(w, chord, 72);
  }
  return w.Finish();
}

// ---- Bass -----------------------------------------------------------------------------------

void BassBar(TrackWriter& w, int root, int velocity) {
  // Root, root again, fifth, octave: 72 + 24 + 48 + 48 = 192 ticks. Unlike a melody bar, this sum
  // is not checked, so a changed length must be made up elsewhere in the bar. For D at velocity
  // 100 the keys are 38, 38, 45, 50 and the velocities 100, 84, 92, 88.
  w.Note(root, kDottedQuarter, 64, velocity);
  w.Note(root, kEighth, 20, velocity - 16);
  w.Note(root + 7, kQuarter, 44, velocity - 8);
  w.Note(root + 12, kQuarter, 40, velocity - 12);
  w.EndBar();
}

std::vector<Event> Bass() {
  TrackWriter w;
  w.Rest(kSetUpTicks);
  w.Add(Cmd(0xEC, 0, 33));  // fingered bass
  w.Add(ControlChange(7, 127));
  w.Add(ControlChange(10, 64));
  for (int bar = 0; bar < 2; ++bar) {
    w.Note(ChordNamed(kIntro[bar]).bass, kBar, kBar - 8, 90);
    w.EndBar();
  }
  for (int bar = 2; bar < 4; ++bar) {
    BassBar(w, ChordNamed(kIntro[bar]).bass, 96);
  }
  w.LoopStart();
  for (const char* chord : kA) {
    BassBar(w, ChordNamed(chord).bass, 100);
  }
  w.LoopEnd(2);
  for (const char* chord : kB) {
    BassBar(w, ChordNamed(chord).bass, 104);
  }
  // The fourth name is "G-A", which ChordNamed() does not know, so that bar is written out below
  // as two halves.
  for (int bar = 0; bar < 3; ++bar) {
    BassBar(w, ChordNamed(kAPrime[bar]).bass, 100);
  }
  w.Note(ChordNamed("G").bass, kHalf, 88, 100);
  w.Note(ChordNamed("A").bass, kHalf, 88, 100);
  w.EndBar();
  BassBar(w, ChordNamed("G").bass, 96);
  BassBar(w, ChordNamed("A").bass, 92);
  w.Note(ChordNamed("D").bass, kBar, kBar - 4, 96);
  w.EndBar();
  w.Note(ChordNamed("D").bass - 12, kBar, kBar - 4, 90);
  return w.Finish();
}

// ---- Electric piano -------------------------------------------------------------------------

void ArpeggioBar(TrackWriter& w, const std::vector<int>& voicing, int eighths, int velocity) {
  // Indices into the voicing, one for each eighth, so `eighths` may be 8 at most. The modulo folds
  // index 3 onto the first key of a three-note chord: after the octave shift D gives 74, 78, 81,
  // 74, 81, 78, 81, 74, while Em7 uses its fourth key.
  static const int kOrder[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int i = 0; i < eighths; ++i) {
    int key = voicing[kOrder[i] % voicing.size()] + 12;
    w.Note(key, kEighth, 20, velocity - (i % 2) * 14);
  }
}

void PianoBar(TrackWriter& w, const std::string& name, int velocity) {
  if (name == "G-A") {
    ArpeggioBar(w, ChordNamed("G").voicing, 4, velocity);
    ArpeggioBar(w, ChordNamed("A").voicing, 4, velocity);
  } else {
    ArpeggioBar(w, ChordNamed(name).voicing, 8, velocity);
  }
  // ArpeggioBar() leaves the bar open so that the two halves of G-A share one measure.
  w.EndBar();
}

std::vector<Event> Piano() {
  TrackWriter w;
  w.Rest(kSetUpTicks);
  w.Add(Cmd(0xEC, 0, 4));  // electric piano
  w.Add(ControlChange(7, 110));
  w.Add(ControlChange(10, 88));
  // The order matters: this sets the address that the next command completes with its last byte
  // and the value.
  w.Add(Cmd(0xDD, 0, 0x40, 0x01));  // Roland base address 40 01 xx
  w.Add(Cmd(0xDE, 0, 0x38, 0x02));  // 40 01 38: chorus macro Chorus 3
  w.Add(ControlChange(93, 40));
  for (int bar = 0; bar < 2; ++bar) {  // the intro's first two bars are silent
    // Silent bars still need their ticks and measure ends, to keep the piano level with the other
    // tracks.
    w.Rest(kBar);
    w.EndBar();
  }
  PianoBar(w, kIntro[2], 80);
  PianoBar(w, kIntro[3], 84);
  w.LoopStart();
  for (const char* chord : kA) {
    PianoBar(w, chord, 88);
  }
  w.LoopEnd(2);
  for (const char* chord : kB) {
    PianoBar(w, chord, 94);
  }
  for (const char* chord : kAPrime) {
    PianoBar(w, chord, 88);
  }
  PianoBar(w, kCoda[0], 84);
  PianoBar(w, kCoda[1], 80);
  // The D voicing an octave up, held for the coda's third bar. The piano's events end here, a bar
  // before the other tracks'.
  w.Chord({62 + 12, 66 + 12, 69 + 12}, kBar, kBar - 8, 76);
  return w.Finish();
}

// ---- Drums (MIDI channel 10) ----------------------------------------------------------------

constexpr int kKick = 36, kSnare = 38, kClosedHat = 42, kOpenHat = 46, kCrash = 49, kRide = 51,
              kLowTom = 45, kHighTom = 48;

// One bar of eighths; each slot lists the instruments struck together.
void DrumBar(TrackWriter& w, const std::vector<std::vector<int>>& slots) {
  // A bar has to hold eight slots, 8 x 24 = 192 ticks; the count is not checked.
  for (const auto& slot : slots) {
    if (slot.empty()) {
      w.Rest(kEighth);
      continue;
    }
    for (size_t i = 0; i < slot.size(); ++i) {
      int key = slot[i];
      int velocity = key == kKick ? 104 : key == kSnare ? 96 : key == kCrash ? 100 : 72;
      // Only the slot's last instrument advances time. For kick and hat the lengths are 0 and 24,
      // so both sound at the same tick and the next slot follows an eighth later.
      w.Note(key, i + 1 == slot.size() ? kEighth : 0, 8, velocity);
    }
  }
  w.EndBar();
}

const std::vector<std::vector<int>> kGroove = {
    {kKick, kClosedHat}, {kClosedHat},        {kSnare, kClosedHat}, {kClosedHat},
    {kKick, kClosedHat}, {kKick, kClosedHat}, {kSnare, kClosedHat}, {kOpenHat}};
const std::vector<std::vector<int>> kGrooveCrash = {
    {kKick, kCrash},     {kClosedHat},        {kSnare, kClosedHat}, {kClosedHat},
    {kKick, kClosedHat}, {kKick, kClosedHat}, {kSnare, kClosedHat}, {kOpenHat}};
const std::vector<std::vector<int>> kRideGroove = {{kKick, kRide},  {kRide},        {kSnare, kRide},
                                                   {kKick, kRide},  {kKick, kRide}, {kRide},
                                                   {kSnare, kRide}, {kRide}};
const std::vector<std::vector<int>> kHatsOnly = {{kClosedHat}, {}, {kClosedHat}, {},
                                                 {kClosedHat}, {}, {kClosedHat}, {}};
const std::vector<std::vector<int>> kFill = {
    {kKick, kClosedHat}, {kClosedHat}, {kSnare, kClosedHat}, {kClosedHat}, {kSnare}, {kSnare},
    {kHighTom},          {kLowTom}};
const std::vector<std::vector<int>> kLastHit = {{kKick, kCrash}, {}, {}, {}, {}, {}, {}, {}};

std::vector<Event> Drums() {
  TrackWriter w;
  w.Rest(kSetUpTicks);
  w.Add(Cmd(0xEC, 0, 0));  // standard kit
  w.Add(ControlChange(7, 127));
  w.Add(ControlChange(10, 64));
  w.Add(ControlChange(91, 40));
  DrumBar(w, kHatsOnly);
  DrumBar(w, kHatsOnly);
  DrumBar(w, kGroove);
  DrumBar(w, kFill);
  // A: a crash bar and seven grooves, all of it twice.
  w.LoopStart();
  DrumBar(w, kGrooveCrash);
  // Loops nest: the crash bar plays once in each outer pass and the groove seven times, so A lasts
  // 2 x (1 + 7) = 16 bars, as on the other tracks.
  w.LoopStart();
  DrumBar(w, kGroove);
  w.LoopEnd(7);
  w.LoopEnd(2);
  // B is 1 + 6 + 1 = 8 bars, then A' is 1 + 3 = 4 and the coda 4, matching the form.
  DrumBar(w, kGrooveCrash);
  w.LoopStart();
  DrumBar(w, kRideGroove);
  w.LoopEnd(6);
  DrumBar(w, kFill);
  DrumBar(w, kGrooveCrash);
  w.LoopStart();
  DrumBar(w, kGroove);
  w.LoopEnd(3);
  DrumBar(w, kGroove);
  DrumBar(w, kFill);
  DrumBar(w, kLastHit);
  // Eight empty slots make a silent bar, so the drum track lasts as long as the form.
  DrumBar(w, {{}, {}, {}, {}, {}, {}, {}, {}});
  return w.Finish();
}

}  // namespace

// Before the coda each track plays 4 + 2 x 8 + 8 + 4 = 32 bars, which is 64 seconds at four beats
// a bar and tempo 120; the slowed coda adds the rest. A change to the form has to be made in all
// five part functions.
test::SongBuilder ComposeDemoSong() {
  test::SongBuilder song;
  // Title and memo are Shift-JIS bytes.
  song.Title(
      "\x96\xE9\x96\xBE\x82\xAF\x82\xCC\x83\x65\x81\x5B\x83\x7D"  // 夜明けのテーマ
      " (Theme of Dawn)");
  song.MemoLine(0, "Taktor demo song");
  song.MemoLine(1,
                "\x8D\xEC\x8B\xC8\x81\x46"  // 作曲：
                "Taktor"
                "\x8A\x4A\x94\xAD\x83\x60\x81\x5B\x83\x80");  // 開発チーム
  song.MemoLine(2,
                "\x83\x6A\x92\xB7\x92\xB2\x81\x41"  // ニ長調、
                "4"
                "\x95\xAA\x82\xCC"  // 分の
                "4"
                "\x94\x8F\x8E\x71");  // 拍子
  song.MemoLine(3, "Tempo 120, timebase 48");
  song.MemoLine(4,
                "\x96\xE9\x96\xBE\x82\xAF\x91\x4F\x82\xCC"    // 夜明け前の
                "\x90\xC3\x82\xAF\x82\xB3\x82\xA9\x82\xE7");  // 静けさから
  song.MemoLine(
      5, "\x92\xA9\x93\xFA\x82\xAA\x8F\xB8\x82\xE9\x82\xDC\x82\xC5\x81\x42");  // 朝日が昇るまで。
  song.MemoLine(6, "Tr1 Flute   Tr2 Strings");
  song.MemoLine(7, "Tr3 Bass    Tr4 E.Piano");
  song.MemoLine(8, "Tr5 Drums (channel 10)");
  song.MemoLine(9,
                "\x8D\xC5\x8C\xE3\x82\xCC"  // 最後の
                "4"
                "\x8F\xAC\x90\xDF\x82\xC5\x83\x8A\x83\x5E\x83\x8B\x83\x5F\x83\x93\x83\x68");
  song.MemoLine(10, "GS reset, reverb and chorus");
  song.MemoLine(11, "(c) the Taktor project");
  // The timebase has to match the tick constants the parts are written with: a quarter is 48
  // there, so a bar is 4 x 48 = 192.
  song.Timebase(48).Tempo(120);

  // Slots 0 and 1 are the exclusives that Melody() plays with commands 0x90 and 0x91, so moving
  // one means changing its command there.
  song.UserExclusiveLabel(0, "GS Reset");
  song.UserExclusive(0, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x00, 0x7F, 0x00, 0x84, 0xF7});
  song.UserExclusiveLabel(1, "GS Reverb Macro");
  song.UserExclusive(1, {0x41, 0x10, 0x42, 0x12, 0x83, 0x40, 0x01, 0x30, 0x80, 0x84, 0xF7});

  song.Track(kMelodyTrack)
      .Channel(0)
      .Comment("Melody \x83\x74\x83\x8B\x81\x5B\x83\x67");  // フルート
  song.Track(kMelodyTrack).Events(Melody());
  song.Track(kStringsTrack).Channel(1).Comment("Harmony \x8C\xB7\x8A\x79");  // 弦楽
  song.Track(kStringsTrack).Events(Strings());
  song.Track(kBassTrack).Channel(2).Comment("Bass \x83\x78\x81\x5B\x83\x58");  // ベース
  song.Track(kBassTrack).Events(Bass());
  song.Track(kPianoTrack).Channel(3).Comment("E.Piano \x83\x47\x83\x8C\x83\x73");  // エレピ
  song.Track(kPianoTrack).Events(Piano());
  // Channels count from 0, so 9 is MIDI channel 10.
  song.Track(kDrumTrack).Channel(9).Key(0x80).Comment("Drums \x83\x68\x83\x89\x83\x80");  // ドラム
  song.Track(kDrumTrack).Events(Drums());
  return song;
}

}  // namespace taktor::tools
