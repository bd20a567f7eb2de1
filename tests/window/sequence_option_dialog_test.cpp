// The "Sequence Option" dialog against an engine of the test's own: the periods' ranges and
// values as the engine gives them, OK applying at once and storing only what differs from the
// settings file, the spins and their fields keeping step, the S-MPU controls greyed without an
// S-MPU interface, Cancel changing nothing, and the endless-loop limit.
#include "player/window/dialogs/sequence_option_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/profile.h"
#include "player/core/player_state.h"
#include "player/window/controls/deg_edit.h"
#include "player/window/controls/spin.h"
#include "player/window/templates/port_setup_ids.h"
#include "tests/window/fake_dialog_engine.h"
#include "tests/window/window_fixture.h"

namespace taktor::window::testing {
namespace {

// Near the top edge of a spin, in the half that steps up.
constexpr QPoint kSpinUp{5, 3};

// The dialog takes its values when it opens, so tests set the fake engine's fields before calling
// Open. Afterwards they look at the engine's record of properties set and at the settings file,
// the two places OK writes to.
class SequenceOptionDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    engine_.Install(state_.engine);
  }
  void TearDown() override {
    // The dialog goes before the engine it was opened on is uninstalled.
    dialog_.reset();
    engine_.Uninstall();
    WindowTest::TearDown();
  }
  void Open() {
    // Several tests open the dialog repeatedly; the new one replaces the one before, which is
    // destroyed by the assignment.
    dialog_ = std::make_unique<SequenceOptionDialog>(nullptr, state_);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  std::string Label(uint16_t id) const {
    return qobject_cast<QLabel*>(dialog_->Control(id))->text().toStdString();
  }
  // The text comes with its padding: numbers are set to the right in the field's width, so 7 reads
  // " 7" in a field of two and 2 reads "  2" in one of three.
  std::string Field(uint16_t id) const { return dialog_->Edit(id)->text().toStdString(); }
  QCheckBox* Box(uint16_t id) const { return qobject_cast<QCheckBox*>(dialog_->Control(id)); }
  void Press(uint16_t id) const {
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog_->Control(id)), Qt::LeftButton);
  }
  // The file byte for byte, so that a comparison also catches a rewritten or reordered file whose
  // values are the same. A file that does not exist gives an empty string.
  std::string IniText() const {
    std::ifstream in(PathOf("Taktor.ini"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Ini(const char* key) {
    char value[64];
    // The default marks a key that was not stored, as distinct from one stored as 0.
    platform::GetPrivateProfileString("TaktorExDefault", key, "<missing>", value, sizeof value,
                                      "Taktor.ini");
    return value;
  }

  WindowState state_;
  FakeDialogEngine engine_;
  std::unique_ptr<SequenceOptionDialog> dialog_;
};

TEST_F(SequenceOptionDialogTest, RangesAndValuesComeFromTheEngine) {
  struct RangeCase {
    // A range is one word with the lowest value in the low 16 bits and the highest in the upper
    // 16: 1 | (15 << 16) stands for 1 to 15.
    uint32_t mmeRange, smpuRange;
    const char* mmeText;
    const char* smpuText;
    uint16_t mmeWidth;
  };
  const RangeCase cases[] = {
      {1 | (15u << 16), 5 | (20u << 16),
       "Play Time Period ( 1-15) :", "Parse Time Period ( 5-20) :", 2},
      {2 | (15u << 16), 5 | (20u << 16),
       "Play Time Period ( 2-15) :", "Parse Time Period ( 5-20) :", 2},
      {10 | (15u << 16), 10 | (20u << 16),
       "Play Time Period (10-15) :", "Parse Time Period (10-20) :", 2},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.mmeText);
    engine_.mmeRange = c.mmeRange;
    engine_.smpuRange = c.smpuRange;
    engine_.mmePeriod = 12;
    // In the last case the range starts at 10 and the field still shows 7: opening displays the
    // engine's value as it is, without clamping it.
    engine_.smpuPeriod = 7;
    Open();
    EXPECT_EQ(Label(ID_OPTION_MME_TEXT), c.mmeText);
    EXPECT_EQ(Label(ID_OPTION_SMPU_TEXT), c.smpuText);
    EXPECT_EQ(dialog_->Edit(ID_OPTION_MME_PERIOD)->Range(), c.mmeRange);
    EXPECT_EQ(dialog_->Edit(ID_OPTION_MME_PERIOD)->FieldWidth(), c.mmeWidth);
    EXPECT_EQ(dialog_->SpinOf(ID_OPTION_MME_SPIN)->Range(), c.mmeRange);
    EXPECT_EQ(dialog_->SpinOf(ID_OPTION_SMPU_SPIN)->Range(), c.smpuRange);
    EXPECT_EQ(Field(ID_OPTION_MME_PERIOD), "12");
    EXPECT_EQ(Field(ID_OPTION_SMPU_PERIOD), " 7");
    EXPECT_EQ(dialog_->SpinOf(ID_OPTION_MME_SPIN)->Value(), 12);
  }
  EXPECT_EQ(dialog_->windowTitle().toStdString(), "Sequence Option");
  EXPECT_EQ(qobject_cast<QPushButton*>(dialog_->Control(ID_DIALOG_CANCEL))->text().toStdString(),
            "Cancel");
}

TEST_F(SequenceOptionDialogTest, OkAppliesAtOnceAndStoresOnlyWhatDiffers) {
  engine_.mmePeriod = 4;
  engine_.smpuPeriod = 10;
  // Just one option bit is set, so of the four option keys SendAllNoteOff is 1 and the others are
  // 0.
  engine_.optionMask = OPT_ALL_NOTES_OFF;
  // Every key with the value the dialog will hold, the periods and options from the engine and the
  // last two from the player's untouched settings.
  const std::string matching =
      "[TaktorExDefault]\nMMEPlayTimePeriod=4\nSMPUParseTimePeriod=10\nUseNoteOffMsg8nxx40=0\n"
      "SendAllNoteOff=1\nSendActiveSensing=0\nRetriggerMode=0\nEndlessLoopPasses=2\n"
      "LoopFadeSeconds=8\n";
  WriteFile("Taktor.ini", matching);
  Open();
  Press(ID_DIALOG_OK);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(IniText(), matching) << "nothing differs, nothing is written";
  // The engine is set even though the file needed no change; the comparison with the file decides
  // just what is written.
  EXPECT_EQ(engine_.LastSet(PROP_MME_PLAY_TIME_PERIOD), 4);
  EXPECT_EQ(engine_.LastSet(PROP_SMPU_PARSE_TIME_PERIOD), 10);
  EXPECT_EQ(engine_.LastSet(PROP_OPTION_MASK), OPT_ALL_NOTES_OFF);

  // The same values again, but with nothing to compare them to: a missing key counts as different,
  // even where the value is 0.
  std::filesystem::remove(PathOf("Taktor.ini"));
  Open();
  Press(ID_DIALOG_OK);
  EXPECT_EQ(Ini("MMEPlayTimePeriod"), "4") << "a missing section gets every key";
  EXPECT_EQ(Ini("SMPUParseTimePeriod"), "10");
  EXPECT_EQ(Ini("UseNoteOffMsg8nxx40"), "0");
  EXPECT_EQ(Ini("SendAllNoteOff"), "1");
  EXPECT_EQ(Ini("SendActiveSensing"), "0");
  EXPECT_EQ(Ini("RetriggerMode"), "0");
  EXPECT_EQ(Ini("EndlessLoopPasses"), "2");
  EXPECT_EQ(Ini("LoopFadeSeconds"), "8");
}

TEST_F(SequenceOptionDialogTest, TickingActiveSensingSetsItsBitAndKey) {
  // The active sensing box is greyed without an S-MPU interface, and a click on it would then do
  // nothing.
  engine_.deviceFlags = DEV_MME | DEV_SMPU1;
  Open();
  QTest::mouseClick(Box(ID_OPTION_ACTIVE_SENSING), Qt::LeftButton);
  Press(ID_DIALOG_OK);
  // The mask is this bit alone, so the tick did not bring other options with it.
  EXPECT_EQ(engine_.LastSet(PROP_OPTION_MASK), OPT_ACTIVE_SENSING);
  EXPECT_EQ(Ini("SendActiveSensing"), "1");
  EXPECT_EQ(state_.settings.engineOptions, 0u) << "the start-up value stays as it was";
}

TEST_F(SequenceOptionDialogTest, TheSpinStepsFromWhatTheFieldShows) {
  engine_.mmePeriod = 10;
  Open();
  Spin* spin = dialog_->SpinOf(ID_OPTION_MME_SPIN);
  QTest::mouseClick(spin, Qt::LeftButton, {}, kSpinUp);
  EXPECT_EQ(Field(ID_OPTION_MME_PERIOD), "11");
  // The field works like a calculator display: "11" moves left, its first digit drops out and 3
  // comes in on the right.
  QTest::keyClick(dialog_->Edit(ID_OPTION_MME_PERIOD), '3');
  EXPECT_EQ(Field(ID_OPTION_MME_PERIOD), "13") << "the digit shifted in";
  // Two Backspaces empty the field, 13 to 1 to blank, so the 6 stands alone.
  QTest::keyClick(dialog_->Edit(ID_OPTION_MME_PERIOD), Qt::Key_Backspace);
  QTest::keyClick(dialog_->Edit(ID_OPTION_MME_PERIOD), Qt::Key_Backspace);
  QTest::keyClick(dialog_->Edit(ID_OPTION_MME_PERIOD), '6');
  EXPECT_EQ(Field(ID_OPTION_MME_PERIOD), " 6");
  QTest::mouseClick(spin, Qt::LeftButton, {}, kSpinUp);
  EXPECT_EQ(Field(ID_OPTION_MME_PERIOD), " 7") << "from the typed 6, not the spin's 11";
  EXPECT_TRUE(dialog_->Edit(ID_OPTION_MME_PERIOD)->hasFocus());
  // A field typed beyond the range is read back clamped.
  QTest::keyClick(dialog_->Edit(ID_OPTION_MME_PERIOD), '9');
  Press(ID_DIALOG_OK);
  EXPECT_EQ(engine_.LastSet(PROP_MME_PLAY_TIME_PERIOD), 15);
  EXPECT_EQ(Ini("MMEPlayTimePeriod"), "15");
}

TEST_F(SequenceOptionDialogTest, WithoutSmpuItsControlsAreGreyedButStillApplied) {
  struct FlagsCase {
    uint16_t flags;
    bool enabled;
  };
  // The three option boxes here belong to the S-MPU as well; the note-off box does not and is
  // checked below with the controls that stay enabled.
  const uint16_t smpuControls[] = {
      ID_OPTION_SMPU_GROUP,    ID_OPTION_SMPU_TEXT,      ID_OPTION_SMPU_PERIOD, ID_OPTION_SMPU_SPIN,
      ID_OPTION_ALL_NOTES_OFF, ID_OPTION_ACTIVE_SENSING, ID_OPTION_RETRIGGER};
  // Either S-MPU flag is enough to enable the controls; MME or the mapper alone is not.
  for (const FlagsCase c : {FlagsCase{DEV_MME, false}, FlagsCase{DEV_MME | DEV_SMPU1, true},
                            FlagsCase{DEV_SMPU2, true}, FlagsCase{DEV_MAPPER, false}}) {
    SCOPED_TRACE(c.flags);
    engine_.deviceFlags = c.flags;
    engine_.smpuPeriod = 12;
    // Forgets the sets of the round before, so that the 12 found below must come from this round's
    // OK.
    engine_.sets.clear();
    Open();
    for (uint16_t id : smpuControls) {
      EXPECT_EQ(dialog_->Control(id)->isEnabled(), c.enabled) << id;
    }
    EXPECT_TRUE(dialog_->Control(ID_OPTION_MME_PERIOD)->isEnabled());
    EXPECT_TRUE(dialog_->Control(ID_OPTION_NOTE_OFF)->isEnabled());
    Press(ID_DIALOG_OK);
    // Expected in the greyed rounds too: disabling a control does not take its value out of what
    // OK applies.
    EXPECT_EQ(engine_.LastSet(PROP_SMPU_PARSE_TIME_PERIOD), 12);
  }
}

TEST_F(SequenceOptionDialogTest, CancelAndTheCloseBoxChangeNothing) {
  WriteFile("Taktor.ini", "[TaktorExDefault]\nMMEPlayTimePeriod=3\n");
  for (bool closeBox : {false, true}) {
    Open();
    // A ticked box and a spin step, so that there is something to lose when the dialog is left.
    QTest::mouseClick(Box(ID_OPTION_NOTE_OFF), Qt::LeftButton);
    QTest::mouseClick(dialog_->SpinOf(ID_OPTION_MME_SPIN), Qt::LeftButton, {}, kSpinUp);
    if (closeBox) {
      dialog_->close();
    } else {
      Press(ID_DIALOG_CANCEL);
    }
    EXPECT_FALSE(dialog_->isVisible());
    // The record is not cleared between the rounds, so after the second one it speaks for both
    // ways out.
    EXPECT_TRUE(engine_.sets.empty());
    EXPECT_EQ(IniText(), "[TaktorExDefault]\nMMEPlayTimePeriod=3\n");
  }
}

TEST_F(SequenceOptionDialogTest, TheEndlessLoopLimitIsThePlayersSetting) {
  // These two values come from the player's settings, unlike the periods, which the engine
  // supplies.
  state_.settings.loopPasses = 2;
  state_.settings.loopFadeSeconds = 8;
  Open();
  EXPECT_EQ(Field(ID_OPTION_LOOP_PASSES), "  2");
  EXPECT_EQ(Field(ID_OPTION_FADE_SECONDS), "  8");
  EXPECT_EQ(dialog_->Edit(ID_OPTION_LOOP_PASSES)->Range(), 0u | (999u << 16));
  EXPECT_EQ(dialog_->Edit(ID_OPTION_FADE_SECONDS)->Range(), 0u | (600u << 16));
  // Takes away the only digit; an empty field is read back as 0.
  QTest::keyClick(dialog_->Edit(ID_OPTION_LOOP_PASSES), Qt::Key_Backspace);
  // The digits push the old 8 out of the three places: 8, 87, 875, 750.
  for (char digit : {'7', '5', '0'}) {
    QTest::keyClick(dialog_->Edit(ID_OPTION_FADE_SECONDS), digit);
  }
  Press(ID_DIALOG_OK);
  EXPECT_EQ(state_.settings.loopPasses, 0) << "0 passes: for ever";
  EXPECT_EQ(state_.settings.loopFadeSeconds, 600) << "750 clamped to the longest fade";
  // OK hands the limit to the engine as well as to the settings and the file, and all three get
  // the clamped values.
  EXPECT_EQ(engine_.LastSet(PROP_LOOP_PASSES), 0);
  EXPECT_EQ(engine_.LastSet(PROP_LOOP_FADE_SECONDS), 600);
  EXPECT_EQ(Ini("EndlessLoopPasses"), "0");
  EXPECT_EQ(Ini("LoopFadeSeconds"), "600");
}

TEST_F(SequenceOptionDialogTest, AnOlderEngineLeavesTheDialogEmptyAndOkAppliesNothing) {
  engine_.apiVersion = 0x0031;
  Open();
  // The label still shows its format text, because no range was filled in.
  EXPECT_EQ(Label(ID_OPTION_MME_TEXT), "Play Time Period (%2d-%2d) :");
  EXPECT_EQ(Field(ID_OPTION_MME_PERIOD), "");
  Press(ID_DIALOG_OK);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(engine_.sets.empty());
  // OK closes the dialog without even creating the settings file, although a missing file would
  // otherwise get every key.
  EXPECT_FALSE(std::filesystem::exists(PathOf("Taktor.ini")));
}

}  // namespace
}  // namespace taktor::window::testing
