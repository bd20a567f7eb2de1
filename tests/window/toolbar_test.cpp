// The toolbar: its layout from the template, its buttons' start states and actions, the button
// requests of the main window, the tempo text and the tempo spin.
#include "player/window/panels/toolbar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "player/core/player_state.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/bitmap_button.h"
#include "player/window/controls/spin.h"
#include "player/window/panels/cell_text_field.h"
#include "tests/window/panel_fixture.h"

namespace taktor::window {
namespace {

// Drives the toolbar through real mouse clicks and through the commands the main window sends it,
// and checks button states, texts and geometry. A recording main window takes the toolbar's
// outgoing commands, so their codes and order can be compared. StateOf reads a button's state by
// command, and EnableTransport lifts the start state in which the transport buttons are disabled.
// Tests that click those buttons need it first.
uint16_t StateOf(const PanelState& panels, uint16_t id) {
  return static_cast<uint16_t>(SendCommand(Toolbar(panels)->Button(id), BTN_GET_STATE, 0));
}

void EnableTransport(const PanelState& panels) {
  // Relies on the ids from STOP to INDEXNEXT being consecutive; an id put between them would be
  // enabled as well.
  for (uint16_t id = ID_BUTTON_STOP; id <= ID_BUTTON_INDEXNEXT; ++id) {
    SendCommand(Toolbar(panels), CMD_BUTTON_ENABLE, id);
  }
}

TEST(ToolbarTest, ControlsSitWhereTheTemplateAndTheCellPutThem) {
  PanelFixture f;
  const int w = f.state.panels.cellWidth;
  const int h = f.state.panels.cellHeight;
  const ToolBar* toolbar = Toolbar(f.state.panels);
  // The bar grows with the font but is never lower than 28 pixels: a cell height of 16 gives 16 +
  // 8 + 8 = 32, one of 12 gives 26 and so 28.
  const int barHeight = std::max(28, h + h / 2 + 8);
  EXPECT_EQ(toolbar->height(), barHeight);
  const uint16_t buttons[] = {1102, 1201, 1202, 1203, 1204, 1205, 1206};
  const int xs[] = {8, 48, 80, 112, 150, 182, 222};
  for (size_t i = 0; i < std::size(buttons); ++i) {
    // Button places and sizes are in fixed pixels and do not follow the cell; only their vertical
    // centring depends on the bar's height.
    EXPECT_EQ(toolbar->Control(buttons[i])->geometry(), QRect(xs[i], (barHeight - 18) / 2, 32, 18))
        << buttons[i];
  }
  EXPECT_EQ(toolbar->Control(ID_TEMPO_LABEL)->geometry(),
            QRect(264, (barHeight - h) / 2, 5 * w, h));
  // From the label on, places depend on the cell width: with 8-pixel cells the field starts at 264
  // + 40 + 4 = 308.
  const int fieldX = 264 + 5 * w + 4;
  const int fieldH = h + h / 2;
  EXPECT_EQ(toolbar->Control(ID_TEMPO_FIELD)->geometry(),
            QRect(fieldX, (barHeight - fieldH) / 2, 10 * w, fieldH));
  EXPECT_EQ(toolbar->Control(ID_TEMPO_SPIN)->geometry(),
            QRect(fieldX + 10 * w, (barHeight - fieldH) / 2, 16, fieldH));
  // The width ends 4 pixels after the spin: 308 + 80 + 16 + 4 = 408 with 8-pixel cells.
  EXPECT_EQ(toolbar->PanelWidth(), fieldX + 10 * w + 16 + 4);
  // The template's invisible buttons are not made.
  EXPECT_EQ(toolbar->Control(1301), nullptr);
  EXPECT_EQ(toolbar->Control(1402), nullptr);
}

TEST(ToolbarTest, StartStates) {
  for (const int16_t autoRepeat : {0, 1}) {
    player::PlayerSettings settings;
    settings.autoRepeat = autoRepeat;
    PanelFixture f(settings);
    EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_MULTISONG), BTN_STATE_UP);
    // STOP is down from the start, though disabled, since nothing plays yet.
    EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_STOP), BTN_STATE_DOWN | BTN_STATE_DISABLED);
    for (uint16_t id : {ID_BUTTON_PLAY, ID_BUTTON_PAUSE, ID_BUTTON_INDEXREV, ID_BUTTON_INDEXNEXT}) {
      EXPECT_EQ(StateOf(f.state.panels, id), BTN_STATE_DISABLED) << id;
    }
    // The setting's value is also the expected state: 1 shows the button down, 0 up.
    EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_AUTOREPEAT), autoRepeat);
    EXPECT_EQ(Toolbar(f.state.panels)->TempoField()->Text(), "--- / ---");
  }
}

TEST(ToolbarTest, ButtonClicksSendTheMainWindowsCommands) {
  struct ClickCase {
    uint16_t button;
    uint16_t command;
    // States of MULTISONG, STOP, PLAY, PAUSE, INDEXREV, INDEXNEXT after the click.
    std::array<uint16_t, 6> states;
  };
  // PLAY and PAUSE stay down after the click. The other three spring back up and leave STOP as the
  // button that is down.
  const ClickCase cases[] = {
      {ID_BUTTON_PLAY, CMD_START, {0, 0, 1, 0, 0, 0}},
      {ID_BUTTON_PAUSE, CMD_PAUSE, {0, 0, 0, 1, 0, 0}},
      {ID_BUTTON_INDEXNEXT, CMD_SKIP, {0, 1, 0, 0, 0, 0}},
      {ID_BUTTON_INDEXREV, CMD_REWIND, {0, 1, 0, 0, 0, 0}},
      {ID_BUTTON_MULTISONG, CMD_OPEN_DIALOG, {0, 1, 0, 0, 0, 0}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.button);
    PanelFixture f;
    EnableTransport(f.state.panels);
    // While the command runs, the clicked button is down.
    uint16_t stateDuring = 0xFFFF;
    // Reads the state from inside the command, the only moment at which a button that springs back
    // can be seen down. It changes no button, so the states checked afterwards are the toolbar's
    // own doing.
    f.main.recorder.onCommand = [&](uint16_t, intptr_t) -> intptr_t {
      stateDuring = StateOf(f.state.panels, c.button);
      return 0;
    };
    QTest::mouseClick(Toolbar(f.state.panels)->Button(c.button), Qt::LeftButton);
    EXPECT_EQ(f.main.recorder.Codes(), std::vector<uint16_t>{c.command});
    // The start value 0xFFFF is no button state, so this also fails if the command never arrived.
    EXPECT_EQ(stateDuring, BTN_STATE_DOWN);
    const uint16_t ids[] = {1102, 1201, 1202, 1203, 1204, 1205};
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(StateOf(f.state.panels, ids[i]), c.states[i]) << ids[i];
    }
  }
}

TEST(ToolbarTest, StopClickedWhilePlayingAndPlayAgainWhileDown) {
  PanelFixture f;
  EnableTransport(f.state.panels);
  // Puts PLAY down by request, which releases STOP so that it can be clicked. The request itself
  // sends no command, as the recorded codes show.
  SendCommand(Toolbar(f.state.panels), CMD_BUTTON_DOWN, CommandArg(ButtonPress{ID_BUTTON_PLAY, 1}));
  QTest::mouseClick(Toolbar(f.state.panels)->Button(ID_BUTTON_STOP), Qt::LeftButton);
  QTest::mouseClick(Toolbar(f.state.panels)->Button(ID_BUTTON_STOP),
                    Qt::LeftButton);  // down: no command
  // Two clicks but one command: the second found STOP already down.
  EXPECT_EQ(f.main.recorder.Codes(), std::vector<uint16_t>{CMD_STOP});
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_STOP), BTN_STATE_DOWN);
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_PLAY), BTN_STATE_UP);
}

TEST(ToolbarTest, AutoRepeatTogglesTheSetting) {
  PanelFixture f;
  QTest::mouseClick(Toolbar(f.state.panels)->Button(ID_BUTTON_AUTOREPEAT), Qt::LeftButton);
  // The toolbar changes the shared setting itself, then the main window is told once for each
  // click.
  EXPECT_EQ(f.state.settings.autoRepeat, 1);
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_AUTOREPEAT), BTN_STATE_DOWN);
  QTest::mouseClick(Toolbar(f.state.panels)->Button(ID_BUTTON_AUTOREPEAT), Qt::LeftButton);
  EXPECT_EQ(f.state.settings.autoRepeat, 0);
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_AUTOREPEAT), BTN_STATE_UP);
  EXPECT_EQ(f.main.recorder.Codes(),
            (std::vector<uint16_t>{CMD_REPEAT_CHANGED, CMD_REPEAT_CHANGED}));
}

TEST(ToolbarTest, ButtonRequestsOfTheMainWindow) {
  PanelFixture f;
  ToolBar* toolbar = Toolbar(f.state.panels);
  // STOP, PLAY and PAUSE are one group: the high word is not used.
  EXPECT_EQ(SendCommand(toolbar, CMD_BUTTON_DOWN, CommandArg(ButtonPress{ID_BUTTON_PAUSE, 0})), 1);
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_PAUSE), BTN_STATE_DOWN);
  // Pressing one button of the group releases the one that was down.
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_STOP), BTN_STATE_UP);
  // A disabled button that is down stays down; enabling restores the enabled down state.
  SendCommand(toolbar, CMD_BUTTON_DISABLE, ID_BUTTON_PAUSE);
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_PAUSE), BTN_STATE_DOWN | BTN_STATE_DISABLED);
  SendCommand(toolbar, CMD_BUTTON_ENABLE, ID_BUTTON_PAUSE);
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_PAUSE), BTN_STATE_DOWN);
  // The single buttons take the state given.
  SendCommand(toolbar, CMD_BUTTON_QUIET, CommandArg(ButtonPress{ID_BUTTON_INDEXREV, 1}));
  EXPECT_EQ(StateOf(f.state.panels, ID_BUTTON_INDEXREV), BTN_STATE_DOWN);
  EXPECT_EQ(SendCommand(toolbar, CMD_BUTTON_DOWN, CommandArg(ButtonPress{1301, 1})), 0);
}

TEST(ToolbarTest, TempoText) {
  struct TempoCase {
    uint16_t base, current;
    const char* text;
  };
  // The text has the current tempo first, while the cases list the base first. Values too small or
  // out of range show as dashes: 7 does, 8 does not. 1000 appears as 100, so the text keeps its
  // nine characters.
  const TempoCase cases[] = {
      {120, 118, "118 / 120"},       {5, 118, "118 / ---"}, {120, 0x8000, "--- / 120"},
      {0xFFFF, 0xFFFF, "--- / ---"}, {8, 7, "--- /   8"},   {120, 1000, "100 / 120"},
  };
  PanelFixture f;
  // The toolbar only shows the tempo: the song's base tempo is the main window's to keep.
  f.state.player.baseTempo = 77;
  for (const TempoCase& c : cases) {
    SendCommand(Toolbar(f.state.panels), CMD_SHOW_TEMPO, CommandArg(ShownTempo{c.base, c.current}));
    EXPECT_EQ(Toolbar(f.state.panels)->TempoField()->Text(), c.text);
    EXPECT_EQ(f.state.player.baseTempo, 77);
  }
}

TEST(ToolbarTest, TempoTextRepaintsOnlyTheDigitsThatChanged) {
  PanelFixture f;
  CellTextField* field = Toolbar(f.state.panels)->TempoField();
  SendCommand(Toolbar(f.state.panels), CMD_SHOW_TEMPO, CommandArg(ShownTempo{120, 118}));
  field->ClearDrawnCells();
  SendCommand(Toolbar(f.state.panels), CMD_SHOW_TEMPO, CommandArg(ShownTempo{120, 119}));
  // From 118 / 120 to 119 / 120 only the character at index 2 differs.
  EXPECT_EQ(field->DrawnCells(), std::vector<int>{2});
  field->ClearDrawnCells();
  // Argument 1 draws the kept text again in full, all nine characters.
  SendCommand(field, CMD_DRAW_TEMPO_TEXT, 1);
  EXPECT_EQ(field->DrawnCells().size(), 9u);
}

TEST(ToolbarTest, TempoSpinRangeValueAndNotifications) {
  PanelFixture f;
  ToolBar* toolbar = Toolbar(f.state.panels);
  Spin* spin = toolbar->TempoSpin();
  SendCommand(toolbar, CMD_SET_TEMPO_RANGE, CommandArg(ValueRange{90, 150}));
  // One below the upper limit, so the first click can step and the next two cannot.
  SendCommand(toolbar, CMD_SET_TEMPO, 149);
  EXPECT_EQ(spin->Range(), RangeWord({90, 150}));
  EXPECT_EQ(SendCommand(toolbar, CMD_GET_TEMPO, 0), 149);
  const QPoint upper(spin->width() / 2, 2);
  // The upper half of the spin steps up: 149 becomes 150, and the two further clicks leave it at
  // the limit.
  for (int click = 0; click < 3; ++click) {
    QTest::mouseClick(spin, Qt::LeftButton, {}, upper);
  }
  EXPECT_EQ(SendCommand(toolbar, CMD_GET_TEMPO, 0), 150);
  EXPECT_EQ(spin->property("value").toInt(), 150);
  EXPECT_EQ(spin->property("controlId").toInt(), ID_TEMPO_SPIN);
  // Each step reaches the main window as 1004: before each step, and after the one change.
  std::vector<uint16_t> codes;
  for (const auto& [code, lParam] : f.main.recorder.commands) {
    EXPECT_EQ(code, CMD_TEMPO_SPIN);
    codes.push_back(ArgOf<ControlNotice>(lParam).notification);
  }
  // Three clicks give three notices before a step but a single change, directly after the first.
  // Setting the range and the value by command adds none.
  EXPECT_EQ(codes, (std::vector<uint16_t>{SPIN_BEFORE_STEP, SPIN_CHANGED, SPIN_BEFORE_STEP,
                                          SPIN_BEFORE_STEP}));
  SendCommand(spin, CMD_SPIN_DISABLE, 0);
  // A click in the lower half would step down to 149; the disabled spin stays at 150.
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, spin->height() - 3));
  EXPECT_EQ(SendCommand(toolbar, CMD_GET_TEMPO, 0), 150);
}

}  // namespace
}  // namespace taktor::window
