// The spin control: its steps within the range, its notifications, and its auto-repeat on a
// manual clock.
#include "player/window/controls/spin.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/frame_3d.h"
#include "tests/window/recording_target.h"

namespace taktor::window {
namespace {

// A clock whose time moves only when the test says so; an alarm that falls due fires then.
class ManualRepeatClock : public RepeatClock {
 public:
  uint32_t NowMs() const override { return now_; }
  // There is room for one alarm; arming again replaces both the time and the callback.
  void Arm(uint32_t dueMs, std::function<void()> alarm) override {
    due_ = dueMs;
    alarm_ = std::move(alarm);
  }
  void Disarm() override { alarm_ = nullptr; }
  // Moves the time forward millisecond by millisecond, firing the alarms that fall due.
  void Advance(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      ++now_;
      // The unsigned difference read as signed stays right when the 32-bit time wraps: with now_ 5
      // and due_ 4294967290 it is 11, so the alarm counts as due.
      if (alarm_ && static_cast<int32_t>(now_ - due_) >= 0) {
        // The alarm is taken out before it runs because it may arm the clock again; clearing the
        // member afterwards would wipe out the new alarm.
        auto alarm = std::move(alarm_);
        alarm_ = nullptr;
        alarm();
      }
    }
  }

 private:
  // The fixture subtracts this same start value to count step times from 0, so the two numbers
  // have to change together.
  uint32_t now_ = 100000;
  uint32_t due_ = 0;
  std::function<void()> alarm_;
};

// Both points fit the 16 by 22 spin laid out by the fixture, whose middle is at y 11.
constexpr QPoint kUpper{8, 3};
constexpr QPoint kLower{8, 18};

struct SpinFixture {
  ManualRepeatClock clock;
  RecordingTarget parent;
  Spin* spin;
  std::vector<int16_t> values;  // the value after each change notification
  std::vector<uint32_t> stepTimes;
  explicit SpinFixture(uint32_t style = 0) {
    spin = new Spin(1004, style, &parent, &clock);
    spin->setGeometry(0, 0, 16, 22);
    parent.resize(20, 24);
    // A change is recorded with the value the spin holds at that moment, a coming step with its
    // time. stepTimes therefore also has the steps that end up changing nothing.
    parent.onCommand = [this](uint16_t, intptr_t lParam) -> intptr_t {
      if (ArgOf<ControlNotice>(lParam).notification == SPIN_CHANGED) {
        values.push_back(spin->Value());
      }
      if (ArgOf<ControlNotice>(lParam).notification == SPIN_BEFORE_STEP) {
        stepTimes.push_back(clock.NowMs() - 100000);
      }
      return 0;
    };
    parent.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }
  void Set(int16_t minimum, int16_t maximum, int16_t value) {
    spin->SetRange(RangeWord({minimum, maximum}));
    spin->SetValue(value);
  }
  std::vector<uint16_t> NotifiedCodes() const {
    std::vector<uint16_t> codes;
    for (const auto& [code, lParam] : parent.commands) {
      EXPECT_EQ(code, 1004);
      EXPECT_EQ(ArgOf<ControlNotice>(lParam).id, 1004);
      codes.push_back(ArgOf<ControlNotice>(lParam).notification);
    }
    return codes;
  }
  void DragTo(QPoint position) {
    // No button changes during a move, hence NoButton, while LeftButton in the next argument says
    // that it is still held. Sending the event directly allows positions outside the spin.
    QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(spin->mapToGlobal(position)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spin, &move);
  }
};

TEST(SpinTest, OneClickStepsWithinTheRangeOrWraps) {
  struct StepCase {
    const char* name;
    uint32_t style;
    int16_t minimum, maximum, start;
    QPoint half;
    int16_t end;
    // At an end of the range without wrapping the attempt is still announced, but no change
    // follows: 15 in 1..15 stays 15 and gives SPIN_BEFORE_STEP alone.
    std::vector<uint16_t> codes;
  };
  const StepCase cases[] = {
      {"up", 0, 1, 15, 7, kUpper, 8, {SPIN_BEFORE_STEP, SPIN_CHANGED}},
      {"down", 0, 1, 15, 7, kLower, 6, {SPIN_BEFORE_STEP, SPIN_CHANGED}},
      {"up at the maximum", 0, 1, 15, 15, kUpper, 15, {SPIN_BEFORE_STEP}},
      {"up at the maximum, wrapping",
       SPIN_STYLE_WRAP,
       1,
       15,
       15,
       kUpper,
       1,
       {SPIN_BEFORE_STEP, SPIN_CHANGED}},
      {"down at the minimum", 0, 1, 15, 1, kLower, 1, {SPIN_BEFORE_STEP}},
      {"down at the minimum, wrapping",
       SPIN_STYLE_WRAP,
       1,
       15,
       1,
       kLower,
       15,
       {SPIN_BEFORE_STEP, SPIN_CHANGED}},
      {"signed range", 0, -5, -1, -1, kUpper, -1, {SPIN_BEFORE_STEP}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpinFixture f(c.style);
    f.Set(c.minimum, c.maximum, c.start);
    QTest::mouseClick(f.spin, Qt::LeftButton, {}, c.half);
    EXPECT_EQ(f.spin->Value(), c.end);
    EXPECT_EQ(f.NotifiedCodes(), c.codes);
    EXPECT_EQ(f.spin->PressedHalf(), 0);
  }
}

TEST(SpinTest, TheParentMayRewriteTheValueBeforeTheStep) {
  SpinFixture f;
  f.Set(0, 100, 10);
  // This replaces the fixture's handler, so values and stepTimes stay empty in this test.
  f.parent.onCommand = [&f](uint16_t, intptr_t lParam) -> intptr_t {
    if (ArgOf<ControlNotice>(lParam).notification == SPIN_BEFORE_STEP) {
      f.spin->SetValue(50);
    }
    return 0;
  };
  QTest::mouseClick(f.spin, Qt::LeftButton, {}, kUpper);
  // The step starts from the value left by the notification: 50 + 1 is 51, where the old value
  // would have given 11.
  EXPECT_EQ(f.spin->Value(), 51);
}

TEST(SpinTest, HoldingRepeatsFasterAndFaster) {
  SpinFixture f;
  f.Set(5, 20, 10);
  QTest::mousePress(f.spin, Qt::LeftButton, {}, kLower);
  EXPECT_EQ(f.spin->Value(), 9);  // at once
  f.clock.Advance(799);
  EXPECT_EQ(f.spin->Value(), 9);
  f.clock.Advance(1);
  EXPECT_EQ(f.spin->Value(), 8);
  // Brings the time to 2300 ms, exactly where the last expected step falls.
  f.clock.Advance(1500);
  QTest::mouseRelease(f.spin, Qt::LeftButton, {}, kLower);
  // Another second after the release has to add no step.
  f.clock.Advance(1000);
  // The minimum of 5 is reached at 1400 ms. The later steps are still announced and timed, but
  // they change nothing and so add no value.
  EXPECT_EQ(f.values, (std::vector<int16_t>{9, 8, 7, 6, 5}));
  // A step at once, one after 800 ms, four at 200 ms, three at 150, two at 100, then every 50.
  EXPECT_EQ(f.stepTimes, (std::vector<uint32_t>{0, 800, 1000, 1200, 1400, 1600, 1750, 1900, 2050,
                                                2150, 2250, 2300}));
}

TEST(SpinTest, LeavingTheControlPausesAndTheOtherHalfTurnsTheDirection) {
  SpinFixture f;
  f.Set(0, 100, 50);
  QTest::mousePress(f.spin, Qt::LeftButton, {}, kUpper);
  EXPECT_EQ(f.spin->Value(), 51);
  // x 40 lies outside the 16 pixel wide spin, with the button still held.
  f.DragTo(QPoint(40, 3));
  f.clock.Advance(2000);
  EXPECT_EQ(f.spin->Value(), 51);
  f.DragTo(kLower);
  // The timetable ran on while the pointer was outside: the steps around here fall at 2050 and
  // 2150 ms, so the time up to 2100 holds just one, and it goes down from 51 to 50.
  f.clock.Advance(100);  // one step, at 2050 ms
  EXPECT_EQ(f.spin->PressedHalf(), 2);
  QTest::mouseRelease(f.spin, Qt::LeftButton, {}, kLower);
  EXPECT_EQ(f.spin->Value(), 50);
}

TEST(SpinTest, DisabledSpinIsGreyAndTakesNoClicks) {
  SpinFixture f;
  f.Set(0, 100, 50);
  // Grabs the spin anew at each call, so it sees the colour as currently drawn.
  const auto apex = [&f] { return QColor(f.spin->grab().toImage().pixel(8, 4)); };
  EXPECT_EQ(apex(), kBlack);
  f.spin->HandleCommand(CMD_SPIN_DISABLE, 0);
  EXPECT_FALSE(f.spin->isEnabled());
  EXPECT_EQ(apex(), kDarkGrey);
  QTest::mouseClick(f.spin, Qt::LeftButton, {}, kUpper);
  EXPECT_EQ(f.spin->Value(), 50);
  // Not even SPIN_BEFORE_STEP is sent while the spin is disabled.
  EXPECT_TRUE(f.parent.commands.empty());
  f.spin->HandleCommand(CMD_SPIN_ENABLE, 0);
  QTest::mouseClick(f.spin, Qt::LeftButton, {}, kUpper);
  EXPECT_EQ(f.spin->Value(), 51);
  EXPECT_EQ(apex(), kBlack);
}

}  // namespace
}  // namespace taktor::window
