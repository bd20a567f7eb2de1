/*
 * Builds the toolbar's controls from its template and passes commands between them and the main
 * window. The constructor places the visible items from left to right and records them by id in
 * controls_, where Button, TempoSpin and TempoField look them up; these give nullptr for an id
 * that is absent or belongs to another type. HandleCommand serves both directions: what the
 * buttons and the spin report goes on to mainWindow_, while requests from outside change button
 * states, the spin or the tempo text. The auto-repeat setting is shared with the rest of the
 * window through state_.
 */
#include "player/window/panels/toolbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "player/core/player_state.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/bitmap_button.h"
#include "player/window/controls/button_pictures.h"
#include "player/window/controls/spin.h"
#include "player/window/panels/cell_text_field.h"
#include "player/window/panels/panels.h"
#include "player/window/templates/panel_template.h"

namespace taktor::window {
namespace {

// The button, or the group of STOP, PLAY and PAUSE, that a button-state request names.
bool IsSingleButton(uint16_t id) {
  return id == ID_BUTTON_MULTISONG || id == ID_BUTTON_INDEXREV || id == ID_BUTTON_INDEXNEXT ||
         id == ID_BUTTON_AUTOREPEAT;
}
bool IsTransportButton(uint16_t id) {
  return id == ID_BUTTON_STOP || id == ID_BUTTON_PLAY || id == ID_BUTTON_PAUSE;
}

}  // namespace

// Tempos below 8, negative ones included, appear as dashes, so the casts to unsigned get positive
// numbers only. Base 120 and current 96 give " 96 / 120"; a current tempo of 1000 is cut to "100".
QByteArray FormatTempoText(int16_t baseTempo, int16_t currentTempo) {
  char current[16];
  if (currentTempo < 8) {
    std::snprintf(current, sizeof current, "---");
  } else {
    std::snprintf(current, sizeof current, "%3u", static_cast<unsigned>(currentTempo));
  }
  // The base tempo's part starts at the fourth character whatever the first part's length.
  QByteArray text(current, 3);
  char base[16];
  if (baseTempo < 8) {
    std::snprintf(base, sizeof base, " / ---");
  } else {
    std::snprintf(base, sizeof base, " / %3u", static_cast<unsigned>(baseTempo));
  }
  text += base;
  return text;
}

ToolBar::ToolBar(QWidget* mainWindow, QWidget* client, WindowState& state, RepeatClock* spinClock)
    : Panel(client, state.panels), mainWindow_(mainWindow), state_(state) {
  setObjectName(QStringLiteral("ToolBar"));
  const PanelTemplate& tmpl = *LoadTemplate(kToolbarTemplate);
  const int cellWidth = panels_.cellWidth;
  const int cellHeight = panels_.cellHeight;
  const int barHeight = std::max(tmpl.cy * 2, OneAndHalfCells(panels_) + 8);
  setGeometry(0, 0, client->width(), barHeight);

  int rightPx = 0;
  int rightDu = 0;
  for (const TemplateItem& item : tmpl.items) {
    // A skipped item leaves rightPx and rightDu alone, so its room becomes part of the gap before
    // the next visible item.
    if ((item.style & WS_VISIBLE) == 0) {
      continue;
    }
    // Controls sized by the font no longer match the template's positions, so just the gap to the
    // previous item is taken from it, at two pixels a unit. With rightPx = 100, rightDu = 40 and
    // item.x = 43 the control starts at 106.
    int x = rightPx + (item.x - rightDu) * 2;
    int w = item.cx * 2;
    int h = item.cy * 2;
    QWidget* control = nullptr;
    if (item.className == nullptr && item.classCode == kClassEdit) {
      w = (item.id == ID_TEMPO_FIELD ? 10 : 1) * cellWidth;
      h = OneAndHalfCells(panels_);
      x = rightPx + 4;
      control = new CellTextField(
          item.id, {kWindowColour, kWindowText, (item.style & WS_BORDER) != 0, 9, false}, this,
          panels_);
    } else if (item.className == nullptr && item.classCode == kClassStatic) {
      w = static_cast<int>(std::strlen(item.text)) * cellWidth;
      h = cellHeight;
      auto* label =
          new CellTextField(item.id, {kButtonFace, kButtonText, false, 0, false}, this, panels_);
      label->SetText(item.text);
      control = label;
    } else if (item.className != nullptr && std::strcmp(item.className, "3DSPIN") == 0) {
      x = rightPx;
      h = OneAndHalfCells(panels_);
      control = new Spin(item.id, item.style & 0xFFFF, this, spinClock);
    } else if (item.className != nullptr && std::strcmp(item.className, "3DBTN") == 0) {
      auto* button = new BitmapButton(item.id, QString::fromLatin1(item.text), this);
      // The item's text begins with the id of a string and may carry a picture index from its
      // sixth character on. The string holds two numbers, the second from its fourth character:
      // "24,20" would give 24 and 20. The length tests keep both reads inside the text.
      const QByteArray size =
          LoadStringResource(static_cast<uint16_t>(LeadingNumber(item.text))).toLatin1();
      const int pictureIndex = std::strlen(item.text) > 5 ? LeadingNumber(item.text + 5) : 0;
      button->SetPicture(LeadingNumber(size.constData()),
                         size.size() > 3 ? LeadingNumber(size.constData() + 3) : 0, pictureIndex);
      button->SetButtonStyle(static_cast<uint16_t>(item.style & 0xFFFF));
      const uint16_t first = (item.style & WS_DISABLED) != 0 ? BTN_STATE_DISABLED : 0;
      button->HandleCommand(BTN_SET_STATE, CommandArg(ButtonLook{first, false}));
      button->HandleCommand(BTN_SET_STATE, CommandArg(ButtonLook{BTN_STATE_DISABLED, true}));
      control = button;
    }
    const int y = (barHeight - h) / 2;
    if (control != nullptr) {
      control->setGeometry(x, y, w, h);
      controls_[item.id] = control;
    }
    // Advances for an item of an unknown class too, which leaves its place empty.
    rightPx = x + w;
    rightDu = item.x + item.cx;
  }

  // The calls from here on find their controls through controls_, so they have to follow the loop.
  SetButtonStates(ID_BUTTON_MULTISONG, BTN_STATE_UP, false);
  SetButtonStates(ID_BUTTON_STOP, BTN_STATE_DOWN, false);
  // Ids 1201 to 1205: stop, play, pause and the two index buttons start disabled. Disabling adds a
  // bit to the state it reads back, so STOP is put down first and keeps that look.
  for (uint16_t id = ID_BUTTON_STOP; id <= ID_BUTTON_INDEXNEXT; ++id) {
    HandleCommand(CMD_BUTTON_DISABLE, CommandArg(ButtonSwitch{id, false}));
  }
  SetButtonStates(ID_BUTTON_AUTOREPEAT, state_.settings.autoRepeat != 0 ? 1 : 0, false);
  HandleCommand(CMD_SHOW_TEMPO, CommandArg(kNoTempo));
  panelWidth_ = rightPx + 4;
}

QWidget* ToolBar::Control(uint16_t id) const {
  const auto found = controls_.find(id);
  return found != controls_.end() ? found->second : nullptr;
}

BitmapButton* ToolBar::Button(uint16_t id) const {
  return dynamic_cast<BitmapButton*>(Control(id));
}

Spin* ToolBar::TempoSpin() const {
  return dynamic_cast<Spin*>(Control(ID_TEMPO_SPIN));
}

CellTextField* ToolBar::TempoField() const {
  return dynamic_cast<CellTextField*>(Control(ID_TEMPO_FIELD));
}

// For STOP, PLAY and PAUSE the given state is ignored: the named button goes down and the other
// two come up. An id outside both groups would raise all three, which is why HandleCommand filters
// ids first.
void ToolBar::SetButtonStates(uint16_t id, uint16_t state, bool repaintNow) {
  if (IsSingleButton(id)) {
    SendCommand(Button(id), BTN_SET_STATE, CommandArg(ButtonLook{state, repaintNow}));
    return;
  }
  for (uint16_t other = ID_BUTTON_STOP; other <= ID_BUTTON_PAUSE; ++other) {
    const uint16_t look = other == id ? BTN_STATE_DOWN : BTN_STATE_UP;
    SendCommand(Button(other), BTN_SET_STATE, CommandArg(ButtonLook{look, repaintNow}));
  }
}

void ToolBar::SetButtonUp(uint16_t id) {
  SendCommand(Button(id), BTN_SET_STATE, CommandArg(ButtonLook{BTN_STATE_UP, true}));
}

void ToolBar::ButtonClicked(uint16_t notification, uint16_t id) {
  switch (id) {
    case ID_BUTTON_MULTISONG:
      // The button comes up only after the main window has handled the command; the two index
      // buttons work the same way.
      SendCommand(mainWindow_, CMD_OPEN_DIALOG, 0);
      SetButtonUp(ID_BUTTON_MULTISONG);
      break;
    case ID_BUTTON_STOP:
      // The other two come up before the main window gets the command; the clicked button's own
      // look is not touched here.
      SetButtonUp(ID_BUTTON_PLAY);
      SetButtonUp(ID_BUTTON_PAUSE);
      SendCommand(mainWindow_, CMD_STOP, 0);
      break;
    case ID_BUTTON_PLAY:
      SetButtonUp(ID_BUTTON_STOP);
      SetButtonUp(ID_BUTTON_PAUSE);
      SendCommand(mainWindow_, CMD_START, 0);
      break;
    case ID_BUTTON_PAUSE:
      SetButtonUp(ID_BUTTON_STOP);
      SetButtonUp(ID_BUTTON_PLAY);
      SendCommand(mainWindow_, CMD_PAUSE, 0);
      break;
    case ID_BUTTON_INDEXREV:
      SendCommand(mainWindow_, CMD_REWIND, 0);
      SetButtonUp(ID_BUTTON_INDEXREV);
      break;
    case ID_BUTTON_INDEXNEXT:
      SendCommand(mainWindow_, CMD_SKIP, 0);
      SetButtonUp(ID_BUTTON_INDEXNEXT);
      break;
    case ID_BUTTON_AUTOREPEAT:
      // Stored before the command is sent, because the command itself carries no value.
      state_.settings.autoRepeat = notification == BTN_NOTIFY_DOWN ? 1 : 0;
      SendCommand(mainWindow_, CMD_REPEAT_CHANGED, 0);
      break;
    default:
      SendCommand(Button(id), BTN_SET_STATE, CommandArg(ButtonLook{BTN_STATE_DOWN, true}));
      break;
  }
}

void ToolBar::ShowTempo(ShownTempo tempo) {
  // Values above 32767 turn negative here and so appear as dashes.
  const QByteArray text =
      FormatTempoText(static_cast<int16_t>(tempo.base), static_cast<int16_t>(tempo.current));
  if (CellTextField* field = TempoField()) {
    field->DrawChangedText(text);
  }
}

intptr_t ToolBar::HandleCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    // The spin's control id doubles as the code of the command it sends.
    case ID_TEMPO_SPIN:
      return SendCommand(mainWindow_, CMD_TEMPO_SPIN, lParam);
    case BTN_NOTIFY_UP:
    case BTN_NOTIFY_DOWN:
      ButtonClicked(code, WordOf(lParam));
      return 1;
    case CMD_SET_TEMPO_RANGE:
      if (Spin* spin = TempoSpin()) {
        spin->SetRange(RangeWord(ArgOf<ValueRange>(lParam)));
      }
      return 0;
    case CMD_SET_TEMPO:
      if (Spin* spin = TempoSpin()) {
        spin->SetValue(ValueOf(lParam));
      }
      return 0;
    case CMD_GET_TEMPO: {
      const Spin* spin = TempoSpin();
      // The cast stops the sign from spreading into the wider result: -1 is returned as 65535.
      return spin != nullptr ? static_cast<uint16_t>(spin->Value()) : 0;
    }
    case CMD_FIT_WIDTH:
      // The controls are placed from the left edge, so they stay where they are and panelWidth_
      // keeps its value.
      setGeometry(0, 0, ClientWidthOf(lParam).width, height());
      return 0;
    case CMD_BUTTON_DOWN:
    case CMD_BUTTON_QUIET: {
      const ButtonPress press = ArgOf<ButtonPress>(lParam);
      if (!IsSingleButton(press.button) && !IsTransportButton(press.button)) {
        return 0;
      }
      // Both commands set the same states; CMD_BUTTON_QUIET just does not ask for a repaint at
      // once.
      SetButtonStates(press.button, press.state, code == CMD_BUTTON_DOWN);
      return 1;
    }
    case CMD_BUTTON_ENABLE:
    case CMD_BUTTON_DISABLE: {
      const ButtonSwitch change = ArgOf<ButtonSwitch>(lParam);
      BitmapButton* button = Button(change.button);
      if (button == nullptr) {
        return 1;
      }
      auto state = static_cast<uint16_t>(SendCommand(button, BTN_GET_STATE, 0));
      state = code == CMD_BUTTON_ENABLE ? state & ~BTN_STATE_DISABLED : state | BTN_STATE_DISABLED;
      SendCommand(button, BTN_SET_STATE, CommandArg(ButtonLook{state, change.repaintNow}));
      return 1;
    }
    case CMD_SHOW_TEMPO:
      ShowTempo(ArgOf<ShownTempo>(lParam));
      return 0;
    default:
      return 0;
  }
}

}  // namespace taktor::window
