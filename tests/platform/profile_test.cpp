// Profile files: lookups, defaults, truncation, listings, integer parsing and edits that keep
// the rest of the file, all in a private configuration folder.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/scoped_env.h"
#include "tests/platform/temp_folder.h"

namespace taktor::platform {
namespace {

using test::ReadText;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteText;

// Runs the profile functions on real files in a temporary folder and compares buffers, results and
// file bytes with what is expected. ProfileTest points TAKTOR_CONFIG_DIR at that folder, so a bare
// name such as Read.ini given to the functions and the path from PathOf mean the same file.
// Reading, listing, integer parsing and writing each have a table of cases, whose rows also supply
// the test names. Single tests cover links, failing writes, refused text and the case of file
// names, and the last ones check how the folder follows from the environment.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  // Googletest accepts only letters, digits and underscores here, and no name twice in a suite, so
  // the names in the tables must keep to that.
  return param.param.name;
}

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest() : env_("TAKTOR_CONFIG_DIR", folder_.Path().c_str()) {}
  std::string PathOf(const char* name) const { return folder_.File(name); }

  // Must stay declared before env_: the environment variable is set from this folder's path, and
  // members are built in the order of their declaration.
  TempFolder folder_;
  ScopedEnv env_;
};

struct ReadCase {
  const char* name;
  const char* fileText;  // null: no file at all
  const char* section;
  const char* key;
  const char* def;
  // The size told to the function, not that of the real buffer. It must stay below 300, because
  // the test looks at the byte just behind it.
  uint32_t size;
  // Its length is also the expected result, so the count never includes the NUL.
  const char* expected;
};

// A cut leaves room for the NUL: with size 4 the value 1000 becomes 100 with result 3, and the
// default 12345 becomes 123. An empty value counts as present and gives an empty string, while a
// key without an equals sign gives the default. Of two sections with the same name only the first
// is searched, even when the key stands in the second alone.
const ReadCase kReadCases[] = {
    {"SectionAndKeyIgnoreCase", "[Display]\nSwitches=0x8003\n", "dISPLAY", "SWITCHES", "d", 260,
     "0x8003"},
    {"BlanksAroundKeyAndValueTrimmed", "[ Play Mode ]\n\t Auto Play  =  on and off \t\n",
     "Play Mode", "auto play", "d", 260, "on and off"},
    {"QuotesRemoved", "[A]\nKey=\"  quoted  \"\n", "A", "Key", "d", 260, "  quoted  "},
    {"LoneQuoteKept", "[A]\nKey=\"open\n", "A", "Key", "d", 260, "\"open"},
    {"CommentedKeyIsMissing", "[A]\n;Key=commented\n", "A", "Key", "dflt", 260, "dflt"},
    {"CommentSkippedRealKeyFound", "[A]\n ; Key=commented\nKey=real\n", "A", "Key", "d", 260,
     "real"},
    {"MissingFile", nullptr, "A", "Key", "dflt", 260, "dflt"},
    {"MissingSection", "[B]\nKey=b\n", "A", "Key", "dflt", 260, "dflt"},
    {"MissingKey", "[A]\nOther=1\n", "A", "Key", "dflt", 260, "dflt"},
    {"KeyOfAnotherSectionNotSeen", "[A]\n[B]\nKey=b\n", "A", "Key", "dflt", 260, "dflt"},
    {"NullDefaultIsEmpty", "[A]\n", "A", "Key", nullptr, 260, ""},
    {"DefaultLosesTrailingBlanks", nullptr, "A", "Key", "abc \t ", 260, "abc"},
    {"EmptyValueIsNotMissing", "[A]\nKey=\n", "A", "Key", "dflt", 260, ""},
    {"ValueCutToFourByteBuffer", "[TaktorExDefault]\nMMEPlayTimePeriod=1000\n", "TaktorExDefault",
     "MMEPlayTimePeriod", "", 4, "100"},
    {"DefaultCutToBuffer", nullptr, "A", "Key", "12345", 4, "123"},
    {"OneByteBufferHoldsOnlyTheNul", "[A]\nKey=value\n", "A", "Key", "", 1, ""},
    {"FirstOfDuplicateSections", "[A]\nKey=first\n[a]\nKey=second\n", "A", "Key", "", 260, "first"},
    {"CrLfLines", "[A]\r\nKey=v\r\n", "A", "Key", "", 260, "v"},
    {"LastLineWithoutLineEnd", "[A]\nKey=last", "A", "Key", "", 260, "last"},
    {"ValueKeepsInnerEquals", "[A]\nKey=a=b\n", "A", "Key", "", 260, "a=b"},
    {"FirstOfDuplicateKeys", "[A]\nKey=first\nKEY=second\n", "A", "Key", "", 260, "first"},
    {"KeyOfDuplicateSectionNotSeen", "[A]\nOne=1\n[a]\nKey=second\n", "A", "Key", "dflt", 260,
     "dflt"},
    {"ByteOrderMarkBeforeTheFirstSection", "\xEF\xBB\xBF[A]\nKey=v\n", "A", "Key", "d", 260, "v"},
    {"KeyWithoutEqualsHasNoValue", "[A]\nKey\n", "A", "Key", "dflt", 260, "dflt"},
    {"CrLfWithoutFinalLineEnd", "[A]\r\nKey=v", "A", "Key", "", 260, "v"},
};

class ProfileReadTest : public ProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadTest, ReadsValueOrDefault) {
  const ReadCase& c = GetParam();
  if (c.fileText != nullptr) {
    WriteText(PathOf("Read.ini"), c.fileText);
  }
  char buffer[300];
  // The filler shows how far the function wrote: the byte at index size must still be #
  // afterwards.
  std::fill(std::begin(buffer), std::end(buffer), '#');
  const uint32_t n = GetPrivateProfileString(c.section, c.key, c.def, buffer, c.size, "Read.ini");
  EXPECT_STREQ(buffer, c.expected);
  EXPECT_EQ(n, std::string(c.expected).size());
  EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadTest, ::testing::ValuesIn(kReadCases),
                         CaseName<ReadCase>);

struct ListCase {
  const char* name;
  uint32_t size;
  const char* expected;  // `size` bytes at most, NULs included
  // Given separately because the lists contain NULs, where a string comparison would stop after
  // the first name.
  size_t expectedBytes;
  // A list that fits counts the NUL after each name but not the closing one: 14 bytes give 13. A
  // cut list keeps its first size - 2 bytes, ends in two NULs and gives size - 2: with size 7,
  // One, a NUL and T remain, and the result is 5.
  uint32_t result;
};

// The keys of [A] are One, Two and Bare (a line without '='); comments are no keys.
const ListCase kListCases[] = {
    {"EverythingFits", 32, "One\0Two\0Bare\0\0", 14, 13},
    {"ExactFit", 14, "One\0Two\0Bare\0\0", 14, 13},
    {"CutInsideAName", 7, "One\0T\0\0", 7, 5},
    {"CutRightAfterAName", 5, "One\0\0", 5, 3},
    {"CutRightAfterTheSecondName", 9, "One\0Two\0\0", 9, 7},
    {"CutInsideTheFirstName", 3, "O\0\0", 3, 1},
    {"TwoBytesHoldTheEmptyList", 2, "\0\0", 2, 0},
    {"OneByteHoldsOneNul", 1, "\0", 1, 0},
};

class ProfileListTest : public ProfileTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ProfileListTest, NullKeyListIsCutToTheBufferWithTwoNuls) {
  const ListCase& c = GetParam();
  // The comment line and the key of [B] must stay out of the list, and the section is asked for in
  // lower case.
  WriteText(PathOf("List.ini"), "[A]\nOne=1\n; Hidden=0\nTwo=2\nBare\n\n[B]\nThree=3\n");
  char buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  const uint32_t n = GetPrivateProfileString("a", nullptr, "", buffer, c.size, "List.ini");
  EXPECT_EQ(n, c.result);
  EXPECT_EQ(std::string(buffer, c.expectedBytes), std::string(c.expected, c.expectedBytes));
  EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileListTest, ::testing::ValuesIn(kListCases),
                         CaseName<ListCase>);

TEST_F(ProfileTest, NullKeyOfAMissingSectionListsNothing) {
  WriteText(PathOf("List.ini"), "[A]\nOne=1\n");
  // Filled beforehand, so that the two NULs of the empty list can only come from the call.
  char none[8] = "xxxxxxx";
  EXPECT_EQ(GetPrivateProfileString("C", nullptr, "", none, sizeof none, "List.ini"), 0u);
  EXPECT_EQ(none[0], '\0');
  EXPECT_EQ(none[1], '\0');
}

TEST_F(ProfileTest, NullSectionListsTheSections) {
  WriteText(PathOf("List.ini"), "; top\n[A]\nOne=1\n[ Second ]\n");
  char buffer[32];
  const uint32_t n =
      GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, "List.ini");
  // The result leaves out the closing NUL, so n + 1 bytes are the whole list: 10 bytes here, hence
  // n is 9. The blanks inside the brackets are gone from the second name.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("A\0Second\0\0", 10));
}

struct IntCase {
  const char* name;
  const char* line;  // the line under [A]; null: no such key
  int32_t expected;
};

// Parsing stops at the first character that is no digit, so 0x10 gives 0 and 12abc gives 12. Large
// numbers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1. Text without digits gives 0,
// but an empty value gives the default, like a missing key.
const IntCase kIntCases[] = {
    {"Plain", "Key=42", 42},
    {"LeadingBlanksAndMinus", "Key=  -17", -17},
    {"Plus", "Key=+5", 5},
    {"TrailingTextIgnored", "Key=12abc", 12},
    {"NoDigitsGiveZero", "Key=abc", 0},
    {"HexIsNotParsed", "Key=0x10", 0},
    {"NoBlanksAfterTheSign", "Key=- 5", 0},
    {"BeyondThirtyTwoBitsKeepsTheLowBits", "Key=4294967297", 1},
    {"MinusBeyondThirtyTwoBits", "Key=-4294967297", -1},
    {"Missing", nullptr, -99},
    {"EmptyCountsAsMissing", "Key=", -99},
    {"Quoted", "Key=\"7\"", 7},
};

class ProfileIntTest : public ProfileTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ProfileIntTest, ParsesDecimal) {
  const IntCase& c = GetParam();
  // A null line is replaced by another key, so that the section exists and only the key is
  // missing.
  WriteText(PathOf("Int.ini"), std::string("[A]\n") + (c.line ? c.line : "Other=1") + "\n");
  EXPECT_EQ(GetPrivateProfileInt("a", "KEY", -99, "Int.ini"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileIntTest, ::testing::ValuesIn(kIntCases), CaseName<IntCase>);

struct WriteCase {
  const char* name;
  const char* before;  // null: no file
  const char* section;
  const char* key;
  // Null deletes the key; with a null key as well, the whole section goes.
  const char* value;
  const char* after;  // null: still no file
};

// The blanks in "Two = 2" are there on purpose: they survive edits of other lines and vanish only
// when this line itself is written anew.
constexpr const char* kSample =
    "; settings\n"
    "[A]\n"
    "One=1\n"
    "; about two\n"
    "Two = 2\n"
    "\n"
    "[B]\n"
    "Three=3\n";

// A new key goes behind the last line of its section that is not blank, and a new section goes to
// the end after one blank line. The reader takes one pair of quotes away, so a value that has such
// a pair, or blanks at its ends, is written with one more pair around it. Lines that are not
// edited keep their bytes, including their own kind of line end.
const WriteCase kWriteCases[] = {
    {"ReplacesInPlaceKeepingTheKeysSpelling", kSample, "a", "TWO", "22",
     "; settings\n[A]\nOne=1\n; about two\nTwo=22\n\n[B]\nThree=3\n"},
    {"AddsMissingKeyAtTheEndOfItsSection", kSample, "A", "New", "n",
     "; settings\n[A]\nOne=1\n; about two\nTwo = 2\nNew=n\n\n[B]\nThree=3\n"},
    {"AddsMissingSectionAtTheEnd", kSample, "C", "Key", "v",
     "; settings\n[A]\nOne=1\n; about two\nTwo = 2\n\n[B]\nThree=3\n\n[C]\nKey=v\n"},
    {"DeletesKey", kSample, "A", "one", nullptr,
     "; settings\n[A]\n; about two\nTwo = 2\n\n[B]\nThree=3\n"},
    {"DeletesSectionWithItsLines", kSample, "A", nullptr, nullptr, "; settings\n[B]\nThree=3\n"},
    {"DeletingMissingKeyChangesNothing", kSample, "B", "Nope", nullptr, kSample},
    {"DeletingOnMissingFileCreatesNothing", nullptr, "A", nullptr, nullptr, nullptr},
    {"CreatesTheFile", nullptr, "A", "Key", "v", "[A]\nKey=v\n"},
    {"KeepsCrLfLineEnds", "[A]\r\nKey=1\r\n", "A", "Key", "2", "[A]\r\nKey=2\r\n"},
    {"WritesValueAsGiven", "[A]\n", "A", "Key", "x \"y\" z", "[A]\nKey=x \"y\" z\n"},
    {"QuotesAValueTheReaderWouldUnquote", "[A]\n", "A", "Key", "\"x\"", "[A]\nKey=\"\"x\"\"\n"},
    {"QuotesAValueWithBlankEnds", "[A]\n", "A", "Key", " v\t", "[A]\nKey=\" v\t\"\n"},
    {"ReplacesTheFirstOfDuplicateKeys", "[A]\nKey=1\nkey=2\n", "A", "KEY", "3",
     "[A]\nKey=3\nkey=2\n"},
    {"AddsBeforeAllBlankLinesOfItsSection", "[A]\nOne=1\n\n\n[B]\n", "A", "Two", "2",
     "[A]\nOne=1\nTwo=2\n\n\n[B]\n"},
    {"AddsToTheFirstOfDuplicateSections", "[A]\nOne=1\n[A]\nTwo=2\n", "a", "Three", "3",
     "[A]\nOne=1\nThree=3\n[A]\nTwo=2\n"},
    {"AddsToAFileWithoutFinalLineEnd", "[A]\nKey=1", "A", "New", "n", "[A]\nKey=1\nNew=n\n"},
    {"KeepsCrLfForANewSection", "[A]\r\nKey=1\r\n", "B", "K", "v",
     "[A]\r\nKey=1\r\n\r\n[B]\r\nK=v\r\n"},
    // A CR that is not part of a line end stays, however often the file is rewritten.
    {"KeepsACrEndingAValue", "[A]\nKey=v\r\r\nOther=1\n", "A", "Other", "2",
     "[A]\nKey=v\r\r\nOther=2\n"},
    {"KeepsEachLinesOwnEnd", "[A]\r\nKey=1\nOther=1\r\n", "A", "Other", "2",
     "[A]\r\nKey=1\nOther=2\r\n"},
    {"KeepsACrEndingTheLastLine", "[A]\nKey=v\r", "A", "New", "n", "[A]\nKey=v\r\r\nNew=n\n"},
    {"KeepsTheByteOrderMark", "\xEF\xBB\xBF[A]\nKey=1\n", "A", "Key", "2",
     "\xEF\xBB\xBF[A]\nKey=2\n"},
    {"GivesAKeyWithoutEqualsItsValueInPlace", "[A]\nKey\nOther=1\n", "A", "key", "v",
     "[A]\nKey=v\nOther=1\n"},
    {"DeletesAKeyWithoutEquals", "[A]\nKey\nOther=1\n", "A", "Key", nullptr, "[A]\nOther=1\n"},
};

class ProfileWriteTest : public ProfileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, EditsOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  const std::string path = PathOf("Write.ini");
  if (c.before != nullptr) {
    WriteText(path, c.before);
  }
  // Deleting something that does not exist also counts as success, whether the key or the whole
  // file is missing.
  EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "Write.ini"));
  if (c.after == nullptr) {
    EXPECT_FALSE(std::filesystem::exists(path));
  } else {
    EXPECT_EQ(ReadText(path), c.after);
  }
  // The temporary file of the write is gone.
  size_t files = 0;
  // The folder belongs to this test alone, so any entry beyond the profile itself would be a
  // leftover of the write.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, c.after == nullptr ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteTest, ::testing::ValuesIn(kWriteCases),
                         CaseName<WriteCase>);

// Every value reads back as it was written, also one whose blanks or quotes at its ends the
// reader would otherwise take away (a folder named " songs", say).
TEST_F(ProfileTest, WrittenValueReadsBack) {
  // Blanks and quotes at the ends are where reading and writing could disagree; a semicolon inside
  // a value must not start a comment.
  const char* const values[] = {"Synth ; 1", "  Synth ; 1  ", " lead",     "trail\t", "\"quoted\"",
                                "\"",        "\"\"",          "a \"b\" c", "\"open",  " ",
                                ""};
  for (const char* value : values) {
    // Port A replaces a value, Port B is a new key.
    ASSERT_TRUE(WritePrivateProfileString("OutPort", "Port A", "old", "Taktor.ini"));
    for (const char* key : {"Port A", "Port B"}) {
      ASSERT_TRUE(WritePrivateProfileString("OutPort", key, value, "Taktor.ini"));
      char buffer[32];
      // The default differs from all the values, so an empty value that reads back as missing
      // would be noticed.
      GetPrivateProfileString("outport", key, "-", buffer, sizeof buffer, "Taktor.ini");
      EXPECT_STREQ(buffer, value) << "key " << key << ", value [" << value << "]";
    }
    // Removes both keys, so that Port B is new again for the next value.
    ASSERT_TRUE(WritePrivateProfileString("OutPort", nullptr, nullptr, "Taktor.ini"));
  }
  ASSERT_TRUE(WritePrivateProfileString("OutPort", "Port B", "2", "Taktor.ini"));
  EXPECT_EQ(GetPrivateProfileInt("OutPort", "Port B", 0, "Taktor.ini"), 2);
}

// A value ending in CR, as another program may have written it, reads back whole after any
// number of rewrites of other keys, in either kind of file and as the last line.
TEST_F(ProfileTest, AValueEndingInCrReadsBackAfterRewrites) {
  // The value is v and a CR in all three files. Before a line end of CR LF the first of two CRs
  // belongs to the value; in the first file the CR ends the last line, with no line end behind it.
  for (const char* before :
       {"[A]\nKey=1\nCr=v\r", "[A]\r\nKey=1\r\nCr=v\r\r\n", "[A]\nKey=1\nCr=v\r\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(before));
    WriteText(PathOf("Cr.ini"), before);
    // Several rounds, because a CR lost or doubled with each rewrite would add up.
    for (int rewrite = 0; rewrite < 3; ++rewrite) {
      ASSERT_TRUE(WritePrivateProfileString("A", "Key", std::to_string(rewrite).c_str(), "Cr.ini"));
      char buffer[16];
      GetPrivateProfileString("A", "Cr", "", buffer, sizeof buffer, "Cr.ini");
      EXPECT_STREQ(buffer, "v\r") << "after rewrite " << rewrite;
    }
  }
}

// No line can hold a line end, so a section, key or value holding one is refused and the file
// stays as it was; written as it stood, it would split into lines that read as other keys.
TEST_F(ProfileTest, ANameOrValueHoldingALineEndIsRefused) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // CR and LF are each refused, at the end or in the middle, and in the section and key as well as
  // in the value. The first row would otherwise plant a whole new section.
  const Case cases[] = {
      {"A", "Key", "v\n[B]\nPlanted=1"},
      {"A", "Key", "v\r"},
      {"A", "Key", "\r\n"},
      {"A", "Key", "v\rPlanted=1"},
      {"A", "New\n", "v"},
      {"A", "Ne\rw", "v"},
      {"A\n[B]", "Key", "v"},
      {"C\r", "Key", "v"},
  };
  const std::string before = "[A]\r\nKey=old\r\n";
  for (const Case& c : cases) {
    // Joins the three texts, so no row may hold a null.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.section) + "|" + c.key + "|" + c.value));
    // Restored for each row, so that one wrong write cannot affect the rows after it.
    WriteText(PathOf("Taktor.ini"), before);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "Taktor.ini"));
    EXPECT_EQ(ReadText(PathOf("Taktor.ini")), before);
  }
  // Deleting needs no line of its own and goes on working.
  EXPECT_TRUE(WritePrivateProfileString("A", "Key", nullptr, "Taktor.ini"));
  EXPECT_EQ(ReadText(PathOf("Taktor.ini")), "[A]\r\n");
}

TEST_F(ProfileTest, LongLinesAreNeitherLimitedNorCut) {
  const std::string longValue(100000, 'x');
  const std::string text = "[A]\nLong=" + longValue + "\nShort=1\n";
  WriteText(PathOf("Long.ini"), text);

  // Room for the whole value and its NUL, with one byte to spare.
  std::vector<char> buffer(longValue.size() + 2, '#');
  EXPECT_EQ(GetPrivateProfileString("A", "Long", "", buffer.data(), 260, "Long.ini"), 259u);
  EXPECT_EQ(std::string(buffer.data()), longValue.substr(0, 259));
  EXPECT_EQ(GetPrivateProfileString("A", "Long", "", buffer.data(),
                                    static_cast<uint32_t>(buffer.size()), "Long.ini"),
            longValue.size());
  EXPECT_EQ(std::string(buffer.data()), longValue);
  // This key stands behind the long line, so finding it shows that the line was passed over as
  // one.
  char shortValue[4];
  GetPrivateProfileString("A", "Short", "", shortValue, sizeof shortValue, "Long.ini");
  EXPECT_STREQ(shortValue, "1");

  // Changing the short key rewrites the file, and the long line must come through whole.
  ASSERT_TRUE(WritePrivateProfileString("A", "Short", "2", "Long.ini"));
  EXPECT_EQ(ReadText(PathOf("Long.ini")), "[A]\nLong=" + longValue + "\nShort=2\n");
}

TEST_F(ProfileTest, WriteThroughASymbolicLinkChangesItsTarget) {
  const std::string target = folder_.File("kept/Real.ini");
  std::filesystem::create_directory(folder_.File("kept"));
  WriteText(target, "[A]\nKey=1\n");
  std::filesystem::create_symlink(target, PathOf("Taktor.ini"));
  ASSERT_TRUE(WritePrivateProfileString("A", "Key", "2", "Taktor.ini"));
  // Replacing the path itself with a new file would turn the link into an ordinary file and leave
  // the target at its old value.
  EXPECT_TRUE(std::filesystem::is_symlink(PathOf("Taktor.ini")));
  EXPECT_EQ(ReadText(target), "[A]\nKey=2\n");
}

// A write that cannot complete reports failure and leaves the old file as it was, with no
// temporary file behind.
TEST_F(ProfileTest, FailedWriteKeepsTheOldFile) {
  const std::string path = PathOf("Taktor.ini");
  const std::string before = "[A]\nKey=old\n";
  WriteText(path, before);
  const std::string big(4096, 'v');

  // Files may not grow beyond 64 bytes: the new text cannot be written in full.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be put back without
  // special rights.
  small.rlim_cur = 64;
  // By default this signal ends the process when a write passes the limit; ignored, it lets the
  // write fail with an error instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is only stored for now. The limit holds for the whole process, so it is lifted
  // before anything else may write.
  const bool written = WritePrivateProfileString("A", "Key", big.c_str(), "Taktor.ini");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(path), before);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(ProfileTest, WriteIntoAReadOnlyFolderFails) {
  // Permission bits do not stop the superuser, so the write would succeed and the test would prove
  // nothing.
  if (geteuid() == 0) {
    GTEST_SKIP() << "the superuser writes into read-only folders";
  }
  const std::string path = PathOf("Taktor.ini");
  WriteText(path, "[A]\nKey=old\n");
  // The folder can still be searched and the file in it read, but no entry can be created or
  // replaced.
  std::filesystem::permissions(
      folder_.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool written = WritePrivateProfileString("A", "Key", "new", "Taktor.ini");
  // Given back at once, since the entries of a folder without write permission cannot be deleted
  // when the test cleans up.
  std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(path), "[A]\nKey=old\n");
}

TEST_F(ProfileTest, WriteCreatesMissingFolders) {
  // Neither of the two levels exists yet, so the write has to create both. The variable set next
  // hides the one from the fixture.
  const std::string nested = folder_.File("one/two");
  ScopedEnv env("TAKTOR_CONFIG_DIR", nested.c_str());
  ASSERT_TRUE(WritePrivateProfileString("A", "Key", "v", "New.ini"));
  EXPECT_EQ(ReadText(nested + "/New.ini"), "[A]\nKey=v\n");
}

TEST_F(ProfileTest, BareNameFoundWhateverItsCase) {
  WriteText(PathOf("taktor.ini"), "[A]\nKey=lower\n");
  char buffer[16];
  GetPrivateProfileString("A", "Key", "", buffer, sizeof buffer, "Taktor.ini");
  EXPECT_STREQ(buffer, "lower");
  // A third spelling must again find the existing file. A second file beside it would leave the
  // old text in the one read below.
  ASSERT_TRUE(WritePrivateProfileString("A", "Key", "again", "TAKTOR.INI"));
  EXPECT_EQ(ReadText(PathOf("taktor.ini")), "[A]\nKey=again\n");
}

TEST_F(ProfileTest, NameWithSlashIsUsedAsItStands) {
  const std::string elsewhere = folder_.File("elsewhere.ini");
  ASSERT_TRUE(WritePrivateProfileString("A", "Key", "v", elsewhere.c_str()));
  // The name comes back unchanged, without the configuration folder in front.
  EXPECT_EQ(ProfilePath(elsewhere.c_str()), elsewhere);
  EXPECT_EQ(ReadText(elsewhere), "[A]\nKey=v\n");
}

struct FolderCase {
  const char* name;
  // Null and an empty string are separate cases, but both pass the choice on to the next variable.
  const char* taktorDir;
  const char* xdgHome;
  const char* home;
  const char* expected;
};

// The first usable variable decides. TAKTOR_CONFIG_DIR is the folder itself and only loses its
// trailing slash; XDG_CONFIG_HOME must be an absolute path and gets /taktor added; HOME gets
// /.config/taktor.
const FolderCase kFolderCases[] = {
    {"OverrideWins", "/tmp/own/", "/x", "/h", "/tmp/own"},
    {"XdgConfigHome", nullptr, "/x/config", "/h", "/x/config/taktor"},
    {"EmptyOverrideIgnored", "", "/x", "/h", "/x/taktor"},
    {"RelativeXdgIgnored", nullptr, "rel", "/h", "/h/.config/taktor"},
    {"EmptyXdgIgnored", nullptr, "", "/h", "/h/.config/taktor"},
    {"Home", nullptr, nullptr, "/home/u", "/home/u/.config/taktor"},
    {"HomeWithTrailingSlash", nullptr, nullptr, "/home/u/", "/home/u/.config/taktor"},
};

class ConfigFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ConfigFolderTest, FollowsTheEnvironment) {
  const FolderCase& c = GetParam();
  // All three variables are set in each case, so that nothing from the environment of the test run
  // decides the result.
  ScopedEnv a("TAKTOR_CONFIG_DIR", c.taktorDir);
  ScopedEnv b("XDG_CONFIG_HOME", c.xdgHome);
  ScopedEnv d("HOME", c.home);
  EXPECT_EQ(ConfigDirectory(), c.expected);
  EXPECT_EQ(ProfilePath("Taktor.ini"), std::string(c.expected) + "/Taktor.ini");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFolderTest, ::testing::ValuesIn(kFolderCases),
                         CaseName<FolderCase>);

TEST(ConfigFolderWithoutHomeTest, TheAccountsHomeFolderServes) {
  ScopedEnv a("TAKTOR_CONFIG_DIR", nullptr);
  ScopedEnv b("XDG_CONFIG_HOME", nullptr);
  ScopedEnv d("HOME", nullptr);
  // With all three variables gone, the home folder in the account database is the expected source.
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  std::string home = account->pw_dir;
  // Takes off trailing slashes but leaves a lone one, which is the root folder.
  while (home.size() > 1 && home.back() == '/') {
    home.pop_back();
  }
  // A home of / becomes empty here, so that the expected path starts with one slash and not two.
  EXPECT_EQ(ConfigDirectory(), (home == "/" ? "" : home) + "/.config/taktor");
}

}  // namespace
}  // namespace taktor::platform
