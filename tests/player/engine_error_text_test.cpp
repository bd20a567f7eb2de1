// The texts for the results of binding the engine, and copies that never split a character.
#include "player/core/binding/engine_error_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "player/core/binding/load_error_texts.h"
#include "player/core/player_strings.h"
#include "taktor/taktor_ex.h"

namespace taktor::player {
namespace {

// Shift-JIS to UTF-8; "<invalid>" when the bytes are not valid Shift-JIS.
std::string FromShiftJis(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  // iconv_open reports failure as -1 cast to the handle type, not as a null pointer.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no CP932 converter";
    return {};
  }
  // iconv takes a pointer to non-const input, so it works on a copy.
  std::string in = bytes;
  // A single-byte katakana becomes three UTF-8 bytes, the largest growth per input byte. With this
  // much room, an error from iconv means bad input and not a full buffer.
  std::string out(bytes.size() * 3 + 4, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // Closed before the result is looked at, so both ways out release the converter.
  iconv_close(cd);
  // iconv also fails on a character cut off at the end of the input, which the short buffer test
  // relies on.
  if (rc == static_cast<size_t>(-1)) {
    return "<invalid>";
  }
  // iconv lowers outLeft as it writes. Two input bytes give a buffer of 10; one three-byte
  // character leaves 7, so 3 bytes are kept.
  out.resize(out.size() - outLeft);
  return out;
}

std::string Text(int code, size_t size = 128) {
  // Filled with a nonzero byte, so a terminator found inside the buffer was written by
  // EngineErrorText. The size must be at least 1.
  std::string buffer(size, '\x7F');
  const size_t n = EngineErrorText(0, code, buffer.data(), size);
  EXPECT_EQ(buffer[n], '\0');
  return buffer.substr(0, n);
}

TEST(EngineErrorTextTest, LoaderFailuresGetTheirJapaneseText) {
  struct Case {
    int code;
    const char* utf8;
  };
  const Case cases[] = {
      {ERR_LOAD_LIBRARY_BASE + 2, "ファイルが見つかりませんでした。"},
      {ERR_LOAD_LIBRARY_BASE + 3, "パスが見つかりませんでした。"},
      {ERR_LOAD_LIBRARY_BASE + 11,
       "実行可能ファイルが無効でした。Windowsのアプリケーションでないか、.EXEイメージにエラーがあ"
       "ったかのいずれかです。"},
      {ERR_LOAD_LIBRARY_BASE + 21,
       "このアプリケーションには、32ビット版のMicrosoft Windowsが必要です。"},
      // Reasons the loader never gives, and codes that are no load failure at all.
      {ERR_LOAD_LIBRARY_BASE + 22, "原因不明のエラーです。"},
      {ERR_LOAD_LIBRARY_BASE + 25, "原因不明のエラーです。"},
      {ERR_LOAD_LIBRARY_BASE + 31, "原因不明のエラーです。"},
      {ERR_LOAD_LIBRARY_BASE - 1, "原因不明のエラーです。"},
      {0, "原因不明のエラーです。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The function answers in Shift-JIS while the expected literals are UTF-8, so the text is
    // converted before comparing.
    EXPECT_EQ(FromShiftJis(Text(c.code)), c.utf8);
  }
}

TEST(EngineErrorTextTest, EveryLoaderTextIsValidShiftJis) {
  for (size_t i = 0; i < kLoadErrorTextCount; ++i) {
    SCOPED_TRACE(i);
    // The larger buffer keeps a long text from being cut, so each one is checked to its end.
    const std::string text = Text(static_cast<int>(ERR_LOAD_LIBRARY_BASE + i), 256);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(FromShiftJis(text), "<invalid>");
  }
}

TEST(EngineErrorTextTest, OtherCodesAreStringNumbersAndAFailedBindingHasItsOwnText) {
  EXPECT_EQ(Text(STR_ERR_NO_MIDI_DEVICE), "Can't Find MIDI Device");
  // Reason 31 still counts as a load failure of unknown cause, but 32 is past that range and is
  // looked up as an ordinary string number.
  EXPECT_EQ(Text(ERR_LOAD_LIBRARY_BASE + 32), "") << "no string of that number";
  EXPECT_EQ(Text(ERR_DRIVER_LIBRARY), kMsgEngineNotBound);
  // With no buffer the function returns the full length, without the terminator.
  EXPECT_EQ(EngineErrorText(0, ERR_DRIVER_LIBRARY, nullptr, 0), Text(ERR_DRIVER_LIBRARY).size());
}

TEST(EngineErrorTextTest, ShortBuffersGetWholeCharactersOnly) {
  const std::string full = Text(ERR_LOAD_LIBRARY_BASE + 1, 256);  // ASCII and double-byte mixed
  ASSERT_EQ(EngineErrorText(0, ERR_LOAD_LIBRARY_BASE + 1, nullptr, 0), full.size());
  // Goes one past the text length, so the last size has room for the whole text and its
  // terminator.
  for (size_t size = 1; size <= full.size() + 1; ++size) {
    SCOPED_TRACE(size);
    const std::string part = Text(ERR_LOAD_LIBRARY_BASE + 1, size);
    // One byte belongs to the terminator. With size 10 there are 9 bytes for text; if a
    // double-byte character starts at the ninth, it is dropped and 8 remain.
    EXPECT_LE(part.size(), size - 1);
    EXPECT_EQ(full.compare(0, part.size(), part), 0) << "a prefix of the text";
    EXPECT_NE(FromShiftJis(part), "<invalid>") << "no half character at the end";
    // Only a character that would not fit may be left off.
    EXPECT_GE(part.size() + 2, std::min(size - 1, full.size()));
  }
  EXPECT_EQ(Text(ERR_LOAD_LIBRARY_BASE + 1, full.size() + 1), full);
}

}  // namespace
}  // namespace taktor::player
