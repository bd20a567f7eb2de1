// Binding the engine library: by name for the real engine and current stand-ins, with the
// player's device list functions for an engine one minor version older, and refusals.
#include "player/core/binding/engine_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/library.h"
#include "player/core/binding/engine_fallbacks.h"
#include "player/core/player_strings.h"
#include "tests/player/config_dir_fixture.h"

namespace taktor::player {
namespace {

// Each entry point's place in the table, as the stand-ins answer (TaktorGetAPIVersion excluded).
std::vector<int> CallEach(const EngineApi& api) {
  // The arguments only have to be well formed. What counts is each return value, and the braces
  // put those in the order of the calls, so this list must keep the row order of the table.
  int16_t ports[2] = {0, 0};
  uint16_t word = 0;
  uint32_t value = 0;
  int16_t count = 0;
  TaktorDeviceRecord record{};
  return {api.TaktorOpen(1, 1),
          api.TaktorClose(1),
          api.TaktorLoad(1, "x.rcp"),
          api.TaktorStop(1, 1),
          api.TaktorPlay(1, ports, 2),
          api.TaktorPause(1),
          api.TaktorGetWord(1, 1, &word),
          api.TaktorSetWord(1, 1, 1),
          api.TaktorGetLong(1, 1, &value),
          api.TaktorSetLong(1, 1, 1),
          api.TaktorStatus(1),
          api.TaktorOutGetNumDevs(1, &count),
          api.TaktorOutGetDevCaps(1, &record, sizeof record)};
}

const std::vector<int> kAllByName = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// Both arguments share the type F, so comparing a slot with a function of another signature does
// not compile.
template <typename F>
bool Holds(F slot, F expected) {
  return slot == expected;
}

// Each test picks a library with NameLibrary, calls Bind and looks at what the two callbacks
// recorded. The fixture owns the library handle: a test that binds more than once frees it and
// sets it to nullptr between passes.
class EngineBindingTest : public testing::ConfigDirTest {
 protected:
  void TearDown() override {
    // Null after a refused binding, or when the test has already freed the library itself.
    if (library_ != nullptr) {
      platform::FreeLibrary(library_);
    }
    // The replaced strings are installed outside the fixture and would otherwise still be in force
    // for the next test.
    RestorePlayerStrings();
    ConfigDirTest::TearDown();
  }

  // The built-in strings with the engine library's name replaced (nullptr: removed).
  void NameLibrary(const char* name) {
    // Kept in a member because the entry below is built from c_str(), whose characters must
    // outlive this call.
    libraryName_ = name ? name : "";
    strings_.clear();
    // All other built-in strings stay, since binding also looks up export names and message texts
    // by number.
    for (const PlayerString& s : BuiltInPlayerStrings()) {
      if (s.id != STR_ENGINE_LIBRARY) {
        strings_.push_back(s);
      } else if (name != nullptr) {
        strings_.push_back({s.id, libraryName_.c_str()});
      }
    }
    SetPlayerStrings(strings_);
  }

  // The callbacks capture the fixture and stand in for the two windows: the first records the
  // versions and answers with the tick box, the second records text and caption.
  BindingUi Ui() {
    return BindingUi{
        [this](uint16_t engine, uint16_t required) {
          dialogs_.emplace_back(engine, required);
          return tickBox_;
        },
        [this](const char* text, const char* caption) { messages_.emplace_back(text, caption); }};
  }

  // The temporary table lives until the end of the full expression, so data() stays valid during
  // the inner call.
  int16_t Bind() { return Bind(EngineBindingTable(api_).data()); }
  int16_t Bind(const EngineBindingRow* table) {
    return BindEngine(1, STR_ENGINE_LIBRARY, table, &library_, Ui());
  }

  // The rows of a table made from this object point at its slots. Assigning a fresh EngineApi
  // clears the slots without moving them, so such a table stays usable.
  EngineApi api_;
  void* library_ = nullptr;
  // Read when the dialog is shown, so it has to be set before Bind.
  bool tickBox_ = false;
  std::vector<std::pair<uint16_t, uint16_t>> dialogs_;
  std::vector<std::pair<std::string, std::string>> messages_;
  std::string libraryName_;
  std::vector<PlayerString> strings_;
};

TEST_F(EngineBindingTest, RealEngineIsFoundBesideTheProgramAndBoundByName) {
  ASSERT_EQ(Bind(), 0);
  ASSERT_NE(library_, nullptr);
  EXPECT_EQ(api_.TaktorGetAPIVersion(), 0x0032);
  const auto table = EngineBindingTable(api_);
  for (const EngineBindingRow& row : table) {
    // A row without a name number ends the table.
    if (row.nameId == 0) {
      break;
    }
    // A row holds the number of a string, not the export name itself, so the name is looked up
    // first, as binding has to do.
    char name[64];
    ASSERT_GT(LoadPlayerString(static_cast<uint16_t>(row.nameId), name, sizeof name), 0u);
    void* expected = platform::GetProcAddress(library_, name);
    void* bound = nullptr;
    // Slots have different function pointer types. Copying the bytes reads any of them without a
    // cast to the right signature.
    std::memcpy(&bound, row.slot, sizeof bound);
    EXPECT_EQ(bound, expected) << name;
    // Needed besides the comparison above: an export that is not found and a slot left empty would
    // both be null and so count as equal.
    EXPECT_NE(bound, nullptr) << name;
  }
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(EngineBindingTest, CurrentOrNewerEngineIsBoundByNameWithoutAnyCheck) {
  for (const char* path : {STANDIN_V0032, STANDIN_V0100}) {
    SCOPED_TRACE(path);
    NameLibrary(path);
    // Without this, pointers left from the first pass could pass for a successful second binding.
    api_ = EngineApi{};
    ASSERT_EQ(Bind(), 0);
    EXPECT_EQ(CallEach(api_), kAllByName) << "every slot holds the export of its name";
    EXPECT_TRUE(dialogs_.empty());
    // The next Bind overwrites library_, so the handle is released here, and cleared so that
    // TearDown does not free it again.
    platform::FreeLibrary(library_);
    library_ = nullptr;
  }
}

TEST_F(EngineBindingTest, OlderMinorVersionGetsTheFallbacksAfterTheWarning) {
  struct Case {
    bool tickBox;
    bool silencedBefore;
    size_t dialogs;
    const char* keyAfter;
  };
  // The two device rows ask for 0x0032 while this engine reports 0x0031, so up to two warnings are
  // due. A tick on the first stores the key, which the second row then finds.
  const Case cases[] = {
      {true, false, 1, "1"},           // ticked once: the second row is silent
      {false, false, 2, "<missing>"},  // not ticked: asked again for the second row
      {false, true, 0, "1"},           // silenced in an earlier run
  };
  NameLibrary(STANDIN_V0031);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tickBox ? "ticked" : c.silencedBefore ? "silenced" : "not ticked");
    // A null key removes the whole section, so a choice stored by the previous case cannot silence
    // this one.
    platform::WritePrivateProfileString("VersionCheck", nullptr, nullptr, "Taktor.ini");
    if (c.silencedBefore) {
      // The key holds the required version and then the engine's, both in decimal: 0x0032 is 50
      // and 0x0031 is 49.
      SetIni("VersionCheck", "NoWarn0050_0049", "1");
    }
    dialogs_.clear();
    tickBox_ = c.tickBox;
    api_ = EngineApi{};
    ASSERT_EQ(Bind(), 0);
    ASSERT_EQ(dialogs_.size(), c.dialogs);
    for (const auto& [engine, required] : dialogs_) {
      EXPECT_EQ(engine, 0x0031);
      EXPECT_EQ(required, 0x0032);
    }
    EXPECT_EQ(Ini("VersionCheck", "NoWarn0050_0049"), c.keyAfter);
    EXPECT_TRUE(Holds(api_.TaktorOutGetNumDevs, &FallbackOutGetNumDevs));
    EXPECT_TRUE(Holds(api_.TaktorOutGetDevCaps, &FallbackOutGetDevCaps));
    std::vector<int> byName = CallEach(api_);
    byName.resize(11);  // the device functions are the player's own
    // The first eleven answers, 2 to 12, must still come from the library: one old row does not
    // turn the others into fallbacks.
    EXPECT_EQ(byName, std::vector<int>(kAllByName.begin(), kAllByName.begin() + 11));
    EXPECT_TRUE(messages_.empty());
    platform::FreeLibrary(library_);
    library_ = nullptr;
  }
}

TEST_F(EngineBindingTest, RowsTheEngineCannotServeRefuseTheBinding) {
  NameLibrary(STANDIN_V0031);
  struct Case {
    const char* what;
    uint16_t minApiVersion;
    bool withFallback;
    size_t dialogs;
    size_t messages;
  };
  // The high byte is the major version. 0x0132 against the engine's 0x0031 differs there, so even
  // an available fallback does not help and only the message appears. 0x0032 differs in the minor
  // version alone, so the warning comes first and the missing fallback then refuses.
  const Case cases[] = {
      {"another major version", 0x0132, true, 0, 1},
      {"older minor without replacement", 0x0032, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.clear();
    messages_.clear();
    api_ = EngineApi{};
    // Only this copy of the table is altered; its rows still point into api_.
    auto table = EngineBindingTable(api_);
    table[12].minApiVersion = c.minApiVersion;  // TaktorOutGetNumDevs
    if (!c.withFallback) {
      table[12].fallback = nullptr;
    }
    EXPECT_EQ(Bind(table.data()), ERR_DRIVER_LIBRARY);
    EXPECT_EQ(library_, nullptr);
    // TaktorOpen stands in row 1, well before the refused row 12, so a null slot shows that the
    // rows already served were not left behind.
    EXPECT_EQ(api_.TaktorOpen, nullptr) << "a refused binding fills no slot";
    EXPECT_EQ(dialogs_.size(), c.dialogs);
    ASSERT_EQ(messages_.size(), c.messages);
    if (c.messages > 0) {
      EXPECT_EQ(messages_[0].first, "incompatible TaktorEx.Dll version.");
      EXPECT_EQ(messages_[0].second, "Taktor - DLL API Version Check");
    }
  }
}

TEST_F(EngineBindingTest, LibraryThatCannotBeBoundIsRefused) {
  struct Case {
    const char* what;
    const char* name;  // nullptr: the name string is missing
    int16_t result;
  };
  // Only a failed load carries the loader's reason, added to ERR_LOAD_LIBRARY_BASE. The other two
  // cases give the general binding error.
  const Case cases[] = {
      {"no version export", STANDIN_NOVERSION, ERR_DRIVER_LIBRARY},
      {"no such file", "NoSuchEngine.DLL", ERR_LOAD_LIBRARY_BASE + platform::LOAD_FILE_NOT_FOUND},
      {"no library name", nullptr, ERR_DRIVER_LIBRARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameLibrary(c.name);
    api_ = EngineApi{};
    library_ = reinterpret_cast<void*>(1);  // must be cleared
    EXPECT_EQ(Bind(), c.result);
    EXPECT_EQ(library_, nullptr);
    EXPECT_EQ(api_.TaktorGetAPIVersion, nullptr);
    EXPECT_TRUE(dialogs_.empty());
  }
}

TEST_F(EngineBindingTest, AnExportMissingFromTheLibraryRefusesTheBinding) {
  NameLibrary(STANDIN_V0032);
  api_ = EngineApi{};
  auto table = EngineBindingTable(api_);
  strings_.push_back({31000, "TaktorNoSuchExport"});
  // The list has grown since NameLibrary installed it, and push_back may have moved its elements,
  // so it is installed again.
  SetPlayerStrings(strings_);
  // Row 11 is TaktorStatus. Its new name can be looked up, so the refusal comes from the library
  // having no such export and not from a missing string.
  table[11].nameId = 31000;
  EXPECT_EQ(Bind(table.data()), ERR_DRIVER_LIBRARY);
  EXPECT_EQ(library_, nullptr);
  EXPECT_EQ(api_.TaktorOpen, nullptr);
}

}  // namespace
}  // namespace taktor::player
