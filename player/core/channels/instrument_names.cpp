/*
 * Maps a program and bank to a display name, and makes such a name fit for use in a file name.
 * Drum parts are settled first, then the variation table is searched, and the General MIDI table
 * catches the rest, so every input yields a name. Names are not unique: "Rain" stands for program
 * 96 and also for bank 1 of program 122, so they cannot serve as keys.
 */
#include "player/core/channels/instrument_names.h"

#include <cctype>

namespace taktor::player {
namespace {

// Indexed by the program number as sent, from 0, so the position is the meaning: a line removed or
// swapped misnames the programs after it. A missing line would still compile and leave a null
// pointer at the end, which must not be turned into a std::string.
const char* const kGeneralMidi[128] = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavinet",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Nylon Guitar",
    "Steel Guitar",
    "Jazz Guitar",
    "Clean Guitar",
    "Muted Guitar",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Bass",
    "Fingered Bass",
    "Picked Bass",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Ensemble 1",
    "String Ensemble 2",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Square Lead",
    "Saw Lead",
    "Calliope Lead",
    "Chiff Lead",
    "Charang Lead",
    "Voice Lead",
    "Fifths Lead",
    "Bass + Lead",
    "New Age Pad",
    "Warm Pad",
    "Polysynth Pad",
    "Choir Pad",
    "Bowed Pad",
    "Metallic Pad",
    "Halo Pad",
    "Sweep Pad",
    "Rain",
    "Soundtrack",
    "Crystal",
    "Atmosphere",
    "Brightness",
    "Goblins",
    "Echoes",
    "Sci-Fi",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bagpipe",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

// The GS variation tones most songs ask for: (program, bank, name).
struct Variation {
  uint8_t program;
  uint8_t bank;
  const char* name;
};
// Programs count from 0 as in the table above. Each pair of program and bank occurs once, so the
// order does not affect the result and new entries can go anywhere. Bank 0 is absent on purpose of
// the lookup, which takes such tones from the General MIDI table.
const Variation kGsVariations[] = {
    {0, 8, "Piano 1w"},       {0, 16, "Piano 1d"},      {1, 8, "Piano 2w"},
    {2, 8, "Piano 3w"},       {3, 8, "Honky-tonk w"},   {4, 8, "Detuned EP 1"},
    {4, 16, "E.Piano 1v"},    {4, 24, "60's E.Piano"},  {5, 8, "Detuned EP 2"},
    {5, 16, "E.Piano 2v"},    {6, 8, "Coupled Hps."},   {6, 16, "Harpsi.w"},
    {6, 24, "Harpsi.o"},      {8, 8, "Celesta"},        {11, 8, "Vib.w"},
    {12, 8, "Marimba w"},     {14, 8, "Church Bell"},   {14, 9, "Carillon"},
    {15, 8, "Santur"},        {16, 8, "Detuned Or.1"},  {16, 16, "60's Organ 1"},
    {16, 32, "Organ 4"},      {17, 8, "Detuned Or.2"},  {17, 32, "Organ 5"},
    {19, 8, "Church Org.2"},  {19, 16, "Church Org.3"}, {20, 8, "Puff Organ"},
    {21, 8, "Accordion It"},  {24, 8, "Ukulele"},       {24, 16, "Nylon Gt.o"},
    {24, 32, "Nylon Gt.2"},   {25, 8, "12-str.Gt"},     {25, 16, "Mandolin"},
    {26, 8, "Hawaiian Gt."},  {27, 8, "Chorus Gt."},    {28, 8, "Funk Gt."},
    {28, 16, "Funk Gt.2"},    {30, 8, "Feedback Gt."},  {31, 8, "Gt. Feedback"},
    {38, 8, "Synth Bass 3"},  {39, 8, "Synth Bass 4"},  {39, 16, "Rubber Bass"},
    {48, 8, "Orchestra"},     {50, 8, "Syn.Strings3"},  {52, 32, "Choir Aahs 2"},
    {53, 8, "Humming"},       {54, 8, "Analog Voice"},  {55, 8, "Bass Hit Plus"},
    {56, 8, "Trumpet 2"},     {57, 8, "Trombone 2"},    {59, 8, "Muted Trumpet 2"},
    {60, 8, "French Horn 2"}, {61, 8, "Brass 2"},       {62, 8, "Synth Brass3"},
    {62, 16, "AnalogBrass1"}, {63, 8, "Synth Brass4"},  {63, 16, "AnalogBrass2"},
    {80, 1, "Square"},        {80, 8, "Sine Wave"},     {81, 1, "Saw"},
    {81, 8, "Doctor Solo"},   {87, 8, "Bass & Lead"},   {89, 8, "Sine Pad"},
    {102, 8, "Echo Bell"},    {102, 9, "Echo Pan"},     {104, 8, "Sitar 2"},
    {107, 8, "Taisho Koto"},  {115, 8, "Castanets"},    {116, 8, "Concert BD"},
    {117, 8, "Melo. Tom 2"},  {118, 8, "808 Tom"},      {120, 1, "Gt.Cut Noise"},
    {122, 1, "Rain"},         {122, 2, "Thunder"},      {122, 3, "Wind"},
    {123, 1, "Dog"},          {124, 1, "Telephone 2"},  {125, 1, "Car-Engine"},
    {126, 1, "Laughing"},     {127, 1, "Machine Gun"},
};

}  // namespace

// Program 24 in bank 8 gives "Ukulele"; in bank 5, which has no entry, it falls back to "Nylon
// Guitar". On a drum part neither program nor bank is looked at.
std::string InstrumentName(uint8_t program, uint8_t bankMsb, bool drums) {
  if (drums) {
    return "Drums";
  }
  // 0xFF must be tested before the mask, which would turn it into 127, "Gunshot", instead of 0.
  // The mask keeps any other value inside the 128 names: 200 becomes 72.
  const uint8_t p = program == 0xFF ? 0 : static_cast<uint8_t>(program & 0x7F);
  if (bankMsb != 0 && bankMsb != 0xFF) {
    for (const Variation& v : kGsVariations) {
      if (v.program == p && v.bank == bankMsb) {
        return v.name;
      }
    }
  }
  return kGeneralMidi[p];
}

// "Bass & Lead" becomes "Bass-Lead", and "60's E.Piano" becomes "60-s-E.Piano". A name without any
// kept character gives an empty string, which the caller has to expect.
std::string FileNamePart(const std::string& name) {
  std::string out;
  for (const char c : name) {
    // isalnum is undefined for negative char values, which bytes of UTF-8 text can be. In the "C"
    // locale such bytes are not letters and turn into '-'.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '+' || c == '.') {
      out += c;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  // Dots go from the end too, in a loop because they can mix with dashes: "Coupled Hps." becomes
  // "Coupled-Hps".
  while (!out.empty() && (out.back() == '-' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

}  // namespace taktor::player
