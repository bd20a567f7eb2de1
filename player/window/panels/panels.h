// The panels of the main window and how the main window makes them.
//
// The main window's client area is a stack of up to four panels: the toolbar at the top, the
// title strip below it, the channel panel (off by default) and the status strip at the bottom; its
// height always equals the heights of the panels shown. The song memo is a separate top-level
// window. Each panel is a QWidget that takes the private commands (CommandTarget) and sends its own
// to the main window.
//
// The main window (a CommandTarget itself) calls, in this order, when it is created:
//   LoadPanelFont(panels, true) once at start-up (before any panel);
//   CreateToolbar(main, state), CreateTitleStrip(main, panels), CreateStatusStrip(main, panels);
//   then LayoutPanels(main, panels, i, shown) for each panel as its display switch says;
// whenever the client area's width changes it sends CMD_FIT_WIDTH (a ClientWidth) to
// each shown panel;
// and at shut-down LoadPanelFont(panels, false). The panels are children of the main window's
// client area: the central widget when `main` is a QMainWindow that has one, else `main` itself.
// Their slots (window, heights, widths), the derived panelsMaxWidth and panelsTotalHeight and the
// panel font's cell live in the window state's PanelState (`panels`).
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "player/window/state/window_state.h"

namespace taktor::window {

class ToolBar;
class TitleBar;
class StatusBar;
class ChannelBar;
struct ChannelEngine;
class SongMemo;

// Indices of the panel table.
constexpr int kToolbarPanel = 0;
constexpr int kTitlePanel = 1;
constexpr int kStatusPanel = 2;
constexpr int kChannelPanel = 3;  // below the title strip, above the status strip
constexpr int kPanelCount = 4;

// Control ids inside the panels.
constexpr uint16_t ID_TEMPO_FIELD = 1001;
constexpr uint16_t ID_TEMPO_SPIN = 1004;
constexpr uint16_t ID_TITLE_LINE = 1009;
constexpr uint16_t ID_TEMPO_LABEL = 1074;
constexpr uint16_t ID_REST_FIELD = 1097;
constexpr uint16_t ID_EMPTY_FIELD = 1098;
constexpr uint16_t ID_MEASURE_FIELD = 1099;
constexpr uint16_t ID_TIME_FIELD = 1100;
constexpr uint16_t ID_BUTTON_MULTISONG = 1102;
constexpr uint16_t ID_BUTTON_STOP = 1201;
constexpr uint16_t ID_BUTTON_PLAY = 1202;
constexpr uint16_t ID_BUTTON_PAUSE = 1203;
constexpr uint16_t ID_BUTTON_INDEXREV = 1204;
constexpr uint16_t ID_BUTTON_INDEXNEXT = 1205;
constexpr uint16_t ID_BUTTON_AUTOREPEAT = 1206;

// The panel font: a fixed-pitch face with Japanese glyphs, 15 pixels, chosen through fontconfig
// (the system's fixed font when there is none, or when `ownFont` is false: the [Display]
// ToolbarFont setting). The cell (panels.cellWidth x cellHeight) is the size of "9". Returns
// false when no font could be had. LoadPanelFont(false) forgets the font.
bool LoadPanelFont(PanelState& panels, bool create, bool ownFont = true);
// The font LoadPanelFont loaded into `panels` (Qt's default font before that).
const QFont& PanelFont(const PanelState& panels);
// One and a half cells: cellHeight + cellHeight / 2.
int OneAndHalfCells(const PanelState& panels);

// Each creates its panel as a child of the main window's client area, or succeeds doing nothing
// when it exists already; false when it cannot be made. The panel is then in `panels` (the
// toolbar's: state.panels).
bool CreateToolbar(QWidget* mainWindow, WindowState& state);
bool CreateTitleStrip(QWidget* mainWindow, PanelState& panels);
bool CreateStatusStrip(QWidget* mainWindow, PanelState& panels);
bool CreateChannelPanel(QWidget* mainWindow, PanelState& panels, const ChannelEngine& engine);

// Shows or hides panel `index` (0-3), lets the panels place themselves (CMD_FIT_WIDTH), recomputes
// panelsMaxWidth and panelsTotalHeight and sizes the main window so that its client height is
// panelsTotalHeight (its width and position kept). 0 when a panel without a window is to be shown.
int LayoutPanels(QWidget* mainWindow, PanelState& panels, int index, bool show);

// The main window's client area, where the panels live.
QWidget* ClientArea(QWidget* mainWindow);

// The panels as made (nullptr before CreateX succeeded).
ToolBar* Toolbar(const PanelState& panels);
TitleBar* TitleStrip(const PanelState& panels);
StatusBar* StatusStrip(const PanelState& panels);
ChannelBar* ChannelPanel(const PanelState& panels);

// Opens the song memo window centred on the main window and kept on the desktop (nullptr when
// it cannot be made); made while the main window is hidden, it opens when the main window is
// first shown. It is a top-level window without an owner; the main window keeps it and
// tells it CMD_SET_SONG_TEXT after each load. `memo` gives the loaded song's memo (336 bytes) or
// nullptr when there is none. `closed` runs when the window is destroyed, whoever closed it.
SongMemo* CreateSongMemo(QWidget* mainWindow, PanelState& panels, std::function<const char*()> memo,
                         std::function<void()> closed);

// The status strip's texts, as the main loop sends them: the play time "%2u:%02u-%2u:%02u"
// (elapsed and total minutes modulo 100 and seconds) and the measure ("%5u", empty for 0).
QByteArray FormatTimeText(uint32_t elapsedMs, uint32_t totalMs);
QByteArray FormatMeasureText(uint16_t measure);

}  // namespace taktor::window
