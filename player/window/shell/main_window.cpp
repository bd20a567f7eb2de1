/*
 * Runs the main window: menu choices, button clicks, dropped files and engine notifications become
 * 16-bit commands that act on the engine, the queue and the panels. RunCommand tries the commands
 * that need no engine first and passes on the rest only when the engine is bound. Handlers often
 * send further commands to this same window and count on them being finished when SendCommand
 * returns, for instance when they change a setting for one command and then restore it.
 * WindowState holds the settings, queue, player state, panel slots and engine functions they
 * share.
 */
#include "player/window/shell/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "player/core/binding/engine_api.h"
#include "player/core/player_state.h"
#include "player/core/player_strings.h"
#include "player/core/preview/song_facts.h"
#include "player/core/queue/play_queue.h"
#include "player/core/queue/song_end_rule.h"
#include "player/core/text/cp932_to_utf8.h"
#include "player/core/text/result_text.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/button_pictures.h"
#include "player/window/controls/spin.h"
#include "player/window/dialogs/device_list_fetch.h"
#include "player/window/dialogs/go_to_measure_dialog.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/dialogs/open_dialog.h"
#include "player/window/dialogs/port_setup_dialog.h"
#include "player/window/panels/cell_text_field.h"
#include "player/window/panels/channel_panel.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/song_memo.h"
#include "player/window/panels/status_bar.h"
#include "player/window/panels/title_bar.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/about_box.h"
#include "player/window/shell/app_icon.h"
#include "player/window/shell/device_log.h"

namespace taktor::window {

namespace {

constexpr uint16_t kButtonMultiSong = ID_BUTTON_MULTISONG;
constexpr uint16_t kButtonStop = ID_BUTTON_STOP;
constexpr uint16_t kButtonPlay = ID_BUTTON_PLAY;
constexpr uint16_t kButtonPause = ID_BUTTON_PAUSE;
constexpr uint16_t kButtonIndexRev = ID_BUTTON_INDEXREV;
constexpr uint16_t kButtonIndexNext = ID_BUTTON_INDEXNEXT;
constexpr uint16_t kButtonAutoRepeat = ID_BUTTON_AUTOREPEAT;

// A song must have played this long for Song Rewind to restart it rather than go back.
constexpr uint32_t kRestartAfterMs = 2000;

// TaktorStatus stands for the whole function table: once it is set, the handlers call the other
// functions without testing each pointer.
bool EngineBound(const WindowState& state) {
  return state.engine.TaktorStatus != nullptr;
}

// The busy cursor around an engine call that may take a while.
template <typename Call>
int16_t WaitCursorCall(Call call) {
  // Qt keeps override cursors on a stack, so each one set needs its own restore.
  QGuiApplication::setOverrideCursor(BusyCursor());
  const int16_t rc = call();
  QGuiApplication::restoreOverrideCursor();
  return rc;
}

uint32_t GetLongValue(const WindowState& state, uint16_t id) {
  // The result code is dropped, so a property the engine does not fill in reads as 0.
  uint32_t value = 0;
  state.engine.TaktorGetLong(state.player.instance, id, &value);
  return value;
}

// The word property `id` when the engine has it and it is one of `a` and `b`, else `a` (an engine
// that knows only 18-track RCP songs refuses the ids of the stored forms).
uint16_t WordOneOf(const WindowState& state, uint16_t id, uint16_t a, uint16_t b) {
  uint16_t value = 0;
  if (state.engine.TaktorGetWord(state.player.instance, id, &value) != 0) {
    return a;
  }
  return value == b ? b : a;
}

// The loaded song's whole title and what the status strip has no field for: its form, time
// signature and key ("RCP3.0, 36 tracks, 3/4, Eb major").
QString SongToolTip(const WindowState& state, const QByteArray& title) {
  uint16_t format = TAKTOR_SONG_RCP, tracks = 0, signature = 0, key = 0;
  const uint16_t client = state.player.instance;
  std::string facts;
  // Each fact is added only when the engine answers for it, and the form needs both words. The
  // separator is put in only when something stands before it, so a key alone reads "Eb major" with
  // no leading comma.
  if (state.engine.TaktorGetWord(client, PROP_SONG_FORMAT, &format) == 0 &&
      state.engine.TaktorGetWord(client, PROP_TRACK_COUNT, &tracks) == 0) {
    facts = player::FormatText(format == TAKTOR_SONG_RCP3, tracks);
  }
  if (state.engine.TaktorGetWord(client, PROP_TIME_SIGNATURE, &signature) == 0 && signature != 0) {
    facts += (facts.empty() ? "" : ", ") + player::TimeSignatureText(signature);
  }
  if (state.engine.TaktorGetWord(client, PROP_KEY, &key) == 0) {
    facts += (facts.empty() ? "" : ", ") + player::KeyText(static_cast<uint8_t>(key));
  }
  QString tip = QString::fromStdString(
      player::Cp932ToUtf8(title.constData(), static_cast<size_t>(title.size())));
  if (!facts.empty()) {
    tip += (tip.isEmpty() ? "" : "\n") + QString::fromStdString(facts);
  }
  return tip;
}

// For each port the id of the listed device with the port's name (the last match wins), else
// the MIDI Mapper.
void ResolvePortDevices(WindowState& state) {
  for (int p = 0; p < 2; ++p) {
    // Set before the search, so a port whose name matches no record keeps the mapper. The
    // comparison stops at the size of the name field, so a name that fills it needs no terminator.
    state.player.portDeviceId[p] = DEVICE_ID_MAPPER;
    for (const TaktorDeviceRecord& record : state.player.deviceList.records) {
      if (std::strncmp(record.name, state.settings.portName[p], sizeof record.name) == 0) {
        state.player.portDeviceId[p] = record.id;
      }
    }
  }
}

}  // namespace

// Sets up the menu, the keys, the client area and the timer; the panels are made later by
// CreatePanels. Until a song loads, the play items stay greyed.
MainWindow::MainWindow(WindowState& state) : state_(state) {
  setObjectName(QStringLiteral("Taktor"));
  setWindowTitle(QString::fromLatin1(player::kAppCaption));
  setWindowIcon(AppIcon());
  setAcceptDrops(true);
  menu_ = std::make_unique<MainMenu>(
      menuBar(), [this](uint16_t id) { HandleCommand(id, 0); },
      [this](uint16_t code) { SystemCommand(code); });
  menu_->SetCheck(IDM_AUTO_REPEAT, state_.settings.autoRepeat != 0);
  menu_->EnablePlayItems(false);
  SetupKeys();

  // The panels' client area; they place themselves in it.
  setCentralWidget(new QWidget(this));

  refresh_.setTimerType(Qt::PreciseTimer);
  refresh_.setInterval(kRefreshIntervalMs);
  // The timer check comes last, so the tick that finds the play over still updates the time and
  // the channels once before the timer stops.
  connect(&refresh_, &QTimer::timeout, this, [this] {
    RefreshTimeDisplay();
    RefreshChannelPanel(static_cast<uint32_t>(kRefreshIntervalMs));
    UpdateRefreshTimer();
  });
  SetMessageOwner(this);
}

MainWindow::~MainWindow() {
  SetMessageOwner(nullptr);
  // The pointer is null when no song memo exists, and deleting null does nothing.
  delete songMemo_.data();
  // The panels go with the client area.
  for (PanelSlot& slot : state_.panels.panels) {
    // The state is held by reference and can outlive this window, so its slots must not keep
    // pointers to panels that are about to be destroyed.
    slot = PanelSlot{};
  }
  state_.panels.panelsMaxWidth = 0;
  state_.panels.panelsTotalHeight = 0;
}

bool MainWindow::CreatePanels() {
  // The title strip is tried only when the toolbar was made. The result of the status strip is not
  // part of `made`, so a window without it still counts as complete.
  const bool made = CreateToolbar(this, state_) && CreateTitleStrip(this, state_.panels);
  CreateStatusStrip(this, state_.panels);
  ApplyDisplaySwitches();
  // Until the open dialog exists the Open button looks and is greyed.
  if (!kOpenDialogBuilt) {
    SendToPanel(kToolbarPanel, CMD_BUTTON_DISABLE,
                CommandArg(ButtonSwitch{kButtonMultiSong, false}));
  }
  FitWidthLimits();
  const player::Rect& r = state_.settings.windowRect;
  move(r.left, r.top);
  // Only the width comes from the stored rectangle; the height stays as the panels have set it.
  resize(r.right - r.left, height());
  return Panel(kToolbarPanel) != nullptr && Panel(kTitlePanel) != nullptr && made;
}

QWidget* MainWindow::Panel(int index) const {
  return static_cast<QWidget*>(state_.panels.panels[index].window);
}

bool MainWindow::PanelShown(int index) const {
  // A panel that is switched off keeps its window but has a visible height of 0, so both are
  // tested.
  return state_.panels.panels[index].window != nullptr &&
         state_.panels.panels[index].visibleHeight != 0;
}

// The window may be narrowed to half the widest panel but never widened beyond it; its height
// is the panels' (the panels' layout keeps it so).
void MainWindow::FitWidthLimits() {
  const int widest = state_.panels.panelsMaxWidth;
  // With a widest panel of 600 the window can go from 300 to 600. With no panel the limits are
  // left alone, since a maximum of 0 would shut the window.
  if (widest > 0) {
    setMinimumWidth(widest / 2);
    setMaximumWidth(widest);
  }
}

// A title longer than the title line's 64 characters widens the line, and with it the widest the
// window may be; a window that was as wide as it could be widens with it, as far as the screen
// allows. The next song's shorter title narrows them again.
void MainWindow::FitTitleStripWidth() {
  TitleBar* strip = TitleStrip(state_.panels);
  PanelSlot& slot = state_.panels.panels[kTitlePanel];
  if (strip == nullptr || strip->PanelWidth() == slot.width) {
    return;
  }
  // Has to be read before the slot's width changes, because the new layout brings a new maximum
  // and the old one could no longer be compared.
  const bool atWidest = width() >= state_.panels.panelsMaxWidth;
  slot.width = static_cast<int16_t>(strip->PanelWidth());
  LayoutPanels(this, state_.panels, kTitlePanel, PanelShown(kTitlePanel));
  FitWidthLimits();
  if (!atWidest) {
    return;
  }
  int wanted = state_.panels.panelsMaxWidth;
  if (const QScreen* shown = screen()) {
    // resize takes the width without the frame while the screen's area has to hold both: 1280
    // pixels of screen and 8 of frame leave 1272 for the window.
    const int frame = frameGeometry().width() - geometry().width();
    wanted = std::min(wanted, shown->availableGeometry().width() - frame);
  }
  // The minimum wins over the screen's limit, so a small screen does not ask for less than the
  // window allows.
  resize(std::max(wanted, minimumWidth()), height());
}

void MainWindow::CenterMainWindow() {
  // A position saved earlier is kept; centring is for a window that has none.
  if (state_.settings.savedWindowRect.left != player::kRectUnset) {
    return;
  }
  const int frameWidth = frameGeometry().width() - geometry().width();
  const int frameHeight = frameGeometry().height() - geometry().height();
  const int width =
      (state_.panels.panelsMaxWidth > 0 ? state_.panels.panelsMaxWidth : this->width()) +
      frameWidth;
  const int height = this->height() + frameHeight;
  QRect desktop(state_.settings.desktopRect.left, state_.settings.desktopRect.top,
                state_.settings.desktopRect.right - state_.settings.desktopRect.left,
                state_.settings.desktopRect.bottom - state_.settings.desktopRect.top);
  // Without a usable desktop rectangle in the settings, the geometry of the primary screen takes
  // its place.
  if (desktop.width() <= 0 && QGuiApplication::primaryScreen() != nullptr) {
    desktop = QGuiApplication::primaryScreen()->geometry();
  }
  // On a desktop that starts at 0 and is 1920 wide, a window of 600 with its frame gets its left
  // edge at (1920 - 600) / 2 = 660.
  const int left = desktop.left() + (desktop.width() - width) / 2;
  const int top = desktop.top() + (desktop.height() - height) / 2;
  state_.settings.windowRect = {static_cast<int16_t>(left), static_cast<int16_t>(top),
                                static_cast<int16_t>(left + width),
                                static_cast<int16_t>(top + height)};
  move(left, top);
  // windowRect above holds the outer size, while resize wants the size without the frame, so the
  // frame's width is taken off again.
  resize(width - frameWidth, this->height());
}

// Runs the command and then emits commandHandled, also for a command that did nothing, such as an
// engine command while no engine is bound. The result is 0 in every case.
intptr_t MainWindow::HandleCommand(uint16_t code, intptr_t lParam) {
  RunCommand(code, lParam);
  emit commandHandled(code);
  return 0;
}

// The commands that need no engine; false for any other.
bool MainWindow::RunWindowCommand(uint16_t code) {
  switch (code) {
    case IDM_EXIT:
      Exit();
      return true;
    case IDM_ABOUT:
      AboutBox();
      return true;
    case IDM_AUTO_REPEAT:
      ToggleAutoRepeat();
      return true;
    case CMD_REPEAT_CHANGED:
      menu_->SetCheck(IDM_AUTO_REPEAT, state_.settings.autoRepeat != 0);
      return true;
    case IDM_SWITCH_MENU:
      ToggleMenuBar();
      return true;
    case IDM_SWITCH_TOOLBAR:
    case IDM_SWITCH_TITLEBAR:
    case IDM_SWITCH_STATUSBAR:
    case IDM_SWITCH_CHANNELS:
      // The panel's index is the distance from the first id: 8102 gives 0 and 8104 gives 2. The
      // four ids must therefore stay consecutive and in the order of the panel slots.
      TogglePanel(code - IDM_SWITCH_TOOLBAR);
      return true;
    case IDM_SWITCH_SONGMEMO:
      ToggleSongMemo();
      return true;
    case IDM_OPEN:
      // The button looks pressed as long as the dialog is up, because the command in between
      // returns when the dialog is done.
      ButtonDown(kButtonMultiSong, 1);
      SendCommand(this, CMD_OPEN_DIALOG, 0);
      ButtonDown(kButtonMultiSong, 0);
      return true;
    default:
      return false;
  }
}

// The commands that play, load or set up the engine; only with the engine bound.
void MainWindow::RunEngineCommand(uint16_t code, intptr_t lParam) {
  switch (code) {
    case CMD_TEMPO_SPIN:
      TempoSpinChanged();
      break;
    case IDM_STOP:
    case CMD_STOP:
      StopCommand();
      break;
    case IDM_PLAY:
    case CMD_PLAY:
      // Playing takes two steps: this one presses the button, and CMD_START does the work in
      // StartSong. Without a loaded song neither happens, so callers may send CMD_PLAY after a
      // load that failed.
      if (state_.player.SongLoaded) {
        ButtonDown(kButtonPlay, 1);
        SendCommand(this, CMD_START, 0);
      }
      break;
    case IDM_PAUSE:
      // The menu's item presses the button and leaves the rest to CMD_PAUSE, which checks for a
      // loaded song and calls the engine.
      ButtonDown(kButtonPause, 1);
      SendCommand(this, CMD_PAUSE, 0);
      break;
    case CMD_PAUSE:
      if (state_.player.SongLoaded) {
        WaitCursorCall([this] { return state_.engine.TaktorPause(state_.player.instance); });
        RefreshTimeDisplay();
        UpdateRefreshTimer();
      }
      break;
    case IDM_REWIND:
    case CMD_REWIND:
      RewindSong();
      break;
    case IDM_SKIP:
    case CMD_SKIP:
      SkipSong();
      break;
    case CMD_START:
      StartSong();
      break;
    case CMD_LOAD_SONG:
      LoadSong(TextOf(lParam));
      break;
    case CMD_SEEK_MS:
    case CMD_SEEK_MEASURE:
      // Stopped, the next play starts there; playing or paused, the play moves there.
      if (state_.player.SongLoaded) {
        // The result is ignored here; GoToMeasure makes the same call itself so that it can tell
        // the user about a refused measure.
        state_.engine.TaktorSetLong(state_.player.instance,
                                    code == CMD_SEEK_MS ? PROP_SEEK_MS : PROP_SEEK_MEASURE,
                                    static_cast<uint32_t>(lParam));
        RefreshTimeDisplay();
      }
      break;
    case IDM_GO_TO_MEASURE:
      GoToMeasure();
      break;
    case CMD_OPEN_DIALOG:
      OpenSongs();
      break;
    case IDM_MIDI_PORT:
      PortSetup();
      break;
    case CMD_NEXT_SONG:
      NextSong();
      break;
    case ENGINE_SONG_END_CMD:
      SongEnded();
      break;
    case ENGINE_TEMPO_CHANGED_CMD:
      TempoChanged();
      break;
    default:
      // The open dialog, the port setup and the display switches are not part of this window
      // yet; their items are greyed.
      break;
  }
}

void MainWindow::RunCommand(uint16_t code, intptr_t lParam) {
  // The order matters: exit, the about box and the display switches have to work without an
  // engine, and past this test the handlers may call the engine's functions.
  if (RunWindowCommand(code) || !EngineBound(state_)) {
    return;
  }
  RunEngineCommand(code, lParam);
}

bool MainWindow::event(QEvent* event) {
  // Commands sent to this window arrive as Qt events and are taken out here; the others go on to
  // QMainWindow.
  if (DispatchCommandEvent(this, event)) {
    return true;
  }
  return QMainWindow::event(event);
}

// A song that did not load: the reason told, the song's texts and play controls cleared, and
// the queue taken on to its next song.
void MainWindow::ShowLoadFailure(int16_t rc, bool byHand) {
  // The log and the status strip get the reason each time. The message box is kept for a load the
  // user asked for, so a queue running by itself does not halt at a bad song.
  ReportLoadFailure(state_.player.currentSongPath, rc);
  if (byHand) {
    const std::string text = LoadFailureText(state_.player.currentSongPath, rc);
    ShowMessageBox(this, text.c_str(), player::kAppCaption, MB_OK | MB_ICONINFORMATION);
  }
  static const char kEmpty[] = "";
  SendToPanel(kTitlePanel, CMD_SET_SONG_TEXT, CommandArg(kEmpty));
  if (TitleBar* strip = TitleStrip(state_.panels)) {
    strip->setToolTip(QString());
  }
  FitTitleStripWidth();
  state_.player.SongLoaded = 0;
  setWindowTitle(QString::fromLatin1(player::kAppCaption));
  for (uint16_t button : {kButtonStop, kButtonPlay, kButtonPause}) {
    SendToPanel(kToolbarPanel, CMD_BUTTON_DISABLE, CommandArg(ButtonSwitch{button, false}));
  }
  // This greys Song Rewind and Song Skip too, so the queue steps below have to be enabled after
  // it.
  menu_->EnablePlayItems(false);
  // The queue's other songs stay within reach.
  if (state_.queue.entryCount > 0) {
    menu_->EnableQueueSteps(true);
    SendToPanel(kToolbarPanel, CMD_BUTTON_ENABLE, CommandArg(ButtonSwitch{kButtonIndexRev, false}));
    SendToPanel(kToolbarPanel, CMD_BUTTON_ENABLE,
                CommandArg(ButtonSwitch{kButtonIndexNext, false}));
  }
  SendToTempoSpin(CMD_SPIN_DISABLE);
  SendToPanel(kToolbarPanel, CMD_SHOW_TEMPO, CommandArg(kNoTempo));
  UpdateRefreshTimer();
  // GoOnAfterFailedLoad runs later from the event loop, so the flag is copied for it now and
  // loadWaits_ is free for the next load.
  failedLoadWaited_ = loadWaits_;
  loadWaits_ = false;
  // The queue goes on with the next song, as at the end of a song, once this command is done;
  // a queue of nothing but bad songs is gone through once.
  if (++badInRow_ < static_cast<int>(state_.queue.entryCount)) {
    // With three entries the first two failures in a row continue (1 < 3, 2 < 3) and the third
    // stops (3 < 3 is false). Queuing the call also keeps a run of bad songs from nesting one load
    // inside another.
    QMetaObject::invokeMethod(
        this, [this] { GoOnAfterFailedLoad(); }, Qt::QueuedConnection);
  } else if (state_.player.ExitAfterQueue) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Tested again because the call is queued and a song may have been loaded in the
          // meantime.
          if (!state_.player.SongLoaded) {
            HandleCommand(IDM_EXIT, 0);
          }
        },
        Qt::QueuedConnection);
  }
}

// A song just loaded: its title, the play controls and its tempo shown.
void MainWindow::ShowLoadedSong(uint16_t client) {
  // One good song ends the run of failures, so the count starts over at the next bad one.
  badInRow_ = 0;
  loadWaits_ = false;
  const char* title = nullptr;
  state_.engine.TaktorGetLong(client, PROP_TITLE, &title);
  if (TitleBar* strip = TitleStrip(state_.panels)) {
    const uint16_t size = WordOneOf(state_, PROP_TITLE_SIZE, kTitleBytes, 128);
    // The strip is told the size before the text is sent, and its width is fitted after both, when
    // it is known.
    strip->SetTitleSize(size);
    strip->setToolTip(SongToolTip(state_, TitleLineText(title, size)));
  }
  SendToPanel(kTitlePanel, CMD_SET_SONG_TEXT, CommandArg(title));
  FitTitleStripWidth();
  state_.player.SongLoaded = 1;
  SetCaption();
  if (PanelShown(kStatusPanel)) {
    // A value no real time is expected to reach: its whole seconds, 4294967, differ from those of
    // the new song, so the next refresh draws the time even when it is 0:00.
    state_.player.lastShownElapsedMs = 0xFFFFFFFF;
  }
  for (uint16_t button :
       {kButtonStop, kButtonPlay, kButtonPause, kButtonIndexRev, kButtonIndexNext}) {
    SendToPanel(kToolbarPanel, CMD_BUTTON_ENABLE, CommandArg(ButtonSwitch{button, false}));
  }
  menu_->EnablePlayItems(true);
  state_.engine.TaktorGetWord(client, PROP_SONG_TEMPO, &state_.player.baseTempo);
  const uint16_t tempo = state_.player.baseTempo;
  // The spin may go a quarter of the tempo either way, in whole numbers: 120 gives 90 to 150, and
  // 125 gives 31 as the quarter and so 94 to 156.
  const auto quarter = static_cast<int16_t>(static_cast<int16_t>(tempo) / 4);
  SendToPanel(kToolbarPanel, CMD_SET_TEMPO, ValueArg(static_cast<int16_t>(tempo)));
  const ValueRange range{static_cast<int16_t>(tempo - quarter),
                         static_cast<int16_t>(tempo + quarter)};
  SendToPanel(kToolbarPanel, CMD_SET_TEMPO_RANGE, CommandArg(range));
  SendToPanel(kToolbarPanel, CMD_SHOW_TEMPO, CommandArg(ShownTempo{tempo, tempo}));
  SendToTempoSpin(CMD_SPIN_ENABLE);
  RefreshTimeDisplay();
}

void MainWindow::LoadSong(const char* path) {
  if (path == nullptr) {
    return;
  }
  // strncpy writes no terminator when the path fills the space, so the next line sets it; a longer
  // path is cut to kPathBufferSize - 1 bytes.
  std::strncpy(state_.player.currentSongPath, path, player::kPathBufferSize - 1);
  state_.player.currentSongPath[player::kPathBufferSize - 1] = '\0';
  const uint16_t client = state_.player.instance;
  // A song that is playing or paused is stopped before the engine is given another one.
  if (state_.player.SongLoaded && state_.engine.TaktorStatus(client) != PLAY_STOPPED) {
    ButtonDown(kButtonStop, 1);
    WaitCursorCall([this, client] { return state_.engine.TaktorStop(client, 1); });
  }
  const int16_t rc = WaitCursorCall(
      [this, client] { return state_.engine.TaktorLoad(client, state_.player.currentSongPath); });
  if (auto* memo = qobject_cast<SongMemo*>(songMemo_.data()); memo != nullptr && rc == 0) {
    // The line size is set before the memo is told about the new song below, and only after a load
    // that worked, since otherwise there is no song to ask about.
    memo->SetLineBytes(WordOneOf(state_, PROP_MEMO_LINE_SIZE, kMemoLineBytes, kRcp3MemoLineBytes));
  }
  if (songMemo_ != nullptr) {
    SendCommand(songMemo_, CMD_SET_SONG_TEXT, WordArg(rc == 0 ? 1 : 0));
  }
  const bool byHand = loadByHand_;
  // Cleared before the result is looked at, so the flag holds for this one load whether it works
  // or fails.
  loadByHand_ = false;
  if (rc != 0) {
    ShowLoadFailure(rc, byHand);
    return;
  }
  ShowLoadedSong(client);
}

// The open dialog; after OK its list is the queue, and its first song loads (and plays, with
// Auto Play).
void MainWindow::OpenSongs() {
  // Any result but 1 leaves the loaded song and its play as they are.
  if (RunOpenDialog(this, state_) != 1) {
    return;
  }
  const char* path = player::QueueTakeNext(state_.queue, state_.settings.autoRepeat != 0);
  if (path == nullptr) {
    return;
  }
  LoadNextByHand();
  SendCommand(this, CMD_LOAD_SONG, CommandArg(path));
  // SongLoaded is set or cleared by the load that has just run, so it tells here whether there is
  // a song to play.
  if (state_.player.SongLoaded && state_.settings.autoPlay != 0) {
    SendCommand(this, CMD_PLAY, 0);
  }
}

// The port setup works on the engine's device list as it is now.
// Play > Go to Measure...: stopped, the next play starts at the measure chosen; playing or
// paused, the play moves there.
void MainWindow::GoToMeasure() {
  if (!state_.player.SongLoaded) {
    return;
  }
  // 0 means that no measure was chosen, and the play is left where it is.
  const uint16_t measure = RunGoToMeasureDialog(this, state_);
  if (measure == 0) {
    return;
  }
  if (state_.engine.TaktorSetLong(state_.player.instance, PROP_SEEK_MEASURE, measure) != 0) {
    const std::string text = "Measure " + std::to_string(measure) + " is past the end of the song.";
    ShowMessageBox(this, text.c_str(), player::kAppCaption, MB_OK | MB_ICONINFORMATION);
  }
  RefreshTimeDisplay();
}

void MainWindow::PortSetup() {
  // The old list is given up before the new one is fetched, so the dialog offers what the engine
  // lists now and not what it listed at an earlier visit.
  FreeDeviceList(state_);
  FetchDeviceList(state_);
  RunPortSetupDialog(this, state_);
}

void MainWindow::StartSong() {
  const uint16_t client = state_.player.instance;
  // A song that is already running is left alone, so a second Play does not start it over.
  if (!state_.player.SongLoaded || state_.engine.TaktorStatus(client) == PLAY_RUNNING) {
    return;
  }
  // Done at each start, so port names changed in the settings count from the next play on.
  ResolvePortDevices(state_);
  SendToPanel(kToolbarPanel, CMD_SHOW_TEMPO,
              CommandArg(ShownTempo{state_.player.baseTempo, state_.player.baseTempo}));
  // Port B opens only for a song that sends on it; otherwise port A's device is all it opens.
  uint16_t ports = 3;
  // Bit 2 of the word stands for port B: 1 opens port A alone, 2 or 3 opens both. An engine that
  // does not answer gets both, since the song might need them.
  const bool portB =
      state_.engine.TaktorGetWord(client, PROP_PORTS_USED, &ports) != 0 || (ports & 2) != 0;
  state_.engine.TaktorSetLong(client, PROP_RESET_MASK_A, state_.settings.portResetFlags[0]);
  // The reset flags of port B are sent as 0 when that port stays closed.
  state_.engine.TaktorSetLong(client, PROP_RESET_MASK_B,
                              portB ? state_.settings.portResetFlags[1] : 0);
  state_.engine.TaktorSetWord(client, PROP_LOOP_PASSES, state_.settings.loopPasses);
  state_.engine.TaktorSetWord(client, PROP_LOOP_FADE_SECONDS, state_.settings.loopFadeSeconds);
  // Set right before the engine opens the devices, so the reasons collected after a failure belong
  // to this attempt and not to an earlier one.
  DeviceLog::Instance().Mark();
  const int16_t count = portB ? 2 : 1;
  const int16_t rc = WaitCursorCall([this, client, count] {
    return state_.engine.TaktorPlay(client, state_.player.portDeviceId, count);
  });
  if (rc != 0) {
    // The device layer's reason, when it gave one, follows the message.
    std::string text = player::kMsgPortOpenError;
    const std::string reasons = DeviceLog::Instance().SinceMark();
    if (!reasons.empty()) {
      text += "\n\n" + reasons;
    }
    ShowMessageBox(this, text.c_str(), player::kAppCaption, MB_OK | MB_ICONINFORMATION);
    // A failed start goes through the Stop command, which ends the queue run and leaves the
    // buttons as after a stop.
    SendCommand(this, IDM_STOP, 0);
    return;
  }
  state_.player.lastShownElapsedMs = 0xFFFFFFFF;
  RefreshTimeDisplay();
  if (ChannelBar* channels = ChannelPanel(state_.panels)) {
    channels->ResetMeters();
  }
  UpdateRefreshTimer();
}

void MainWindow::NextSong() {
  const uint16_t client = state_.player.instance;
  // The engine is stopped first; the song-end rule then decides from the queue and the switches
  // whether to load, play, exit or do nothing.
  if (state_.player.SongLoaded) {
    WaitCursorCall([this, client] { return state_.engine.TaktorStop(client, 1); });
  }
  const player::NextSongStep step = player::NextSongAfterStop(
      state_.queue, state_.player, state_.settings.autoPlay != 0, state_.settings.autoRepeat != 0);
  switch (step.action) {
    case player::NextSongAction::kLoadAndPlay:
      SendCommand(this, CMD_LOAD_SONG, CommandArg(step.path));
      // The load may have failed, and then ShowLoadFailure has already arranged how the queue goes
      // on.
      if (state_.player.SongLoaded) {
        SendCommand(this, CMD_PLAY, 0);
      }
      break;
    case player::NextSongAction::kLoad:
      // Set before the load, so that if it fails the song tried next is also loaded without being
      // played.
      loadWaits_ = true;
      SendCommand(this, CMD_LOAD_SONG, CommandArg(step.path));
      break;
    case player::NextSongAction::kExit:
      SendCommand(this, IDM_EXIT, 0);
      // The window is on its way out, so the refresh below is left out.
      return;
    case player::NextSongAction::kNothing:
      break;
  }
  state_.player.lastShownElapsedMs = 0xFFFFFFFF;
  RefreshTimeDisplay();
  UpdateRefreshTimer();
}

void MainWindow::StopCommand() {
  // Takes the same way as the end of a song, but with the queue run ended and Auto Play held at 0,
  // so that the song-end rule does not start another song. The user's setting is put back once the
  // command has finished.
  ClearLoadFailure();
  player::EndQueueRun(state_.player);
  const int16_t autoPlay = state_.settings.autoPlay;
  state_.settings.autoPlay = 0;
  ButtonDown(kButtonStop, 1);
  SendCommand(this, CMD_NEXT_SONG, 0);
  state_.settings.autoPlay = autoPlay;
}

void MainWindow::RewindSong() {
  // At 1999 ms the queue goes back a song, at 2000 ms the current one restarts. For the restart
  // the three switches are held at 0, so that the song-end rule neither carries the queue on nor
  // exits, and they are restored after CMD_PLAY.
  if (GetLongValue(state_, PROP_ELAPSED_MS) >= kRestartAfterMs) {
    const int16_t autoPlay = state_.settings.autoPlay;
    const int16_t continueQueue = state_.player.ContinueQueue;
    const int16_t exitAfterQueue = state_.player.ExitAfterQueue;
    state_.settings.autoPlay = 0;
    state_.player.ContinueQueue = 0;
    state_.player.ExitAfterQueue = 0;
    SendCommand(this, CMD_NEXT_SONG, 0);
    SendCommand(this, CMD_PLAY, 0);
    state_.settings.autoPlay = autoPlay;
    state_.player.ContinueQueue = continueQueue;
    state_.player.ExitAfterQueue = exitAfterQueue;
    return;
  }
  // With no earlier song the path is null and nothing is sent, so the current song plays on.
  if (const char* path = player::QueuePrevious(state_.queue)) {
    SendCommand(this, CMD_LOAD_SONG, CommandArg(path));
    SendCommand(this, CMD_PLAY, 0);
  }
}

void MainWindow::SkipSong() {
  // The load stops the running song by itself, so no stop is sent first. If there is no song to
  // skip to, the play is not disturbed.
  if (const char* path = player::QueueSkip(state_.queue)) {
    SendCommand(this, CMD_LOAD_SONG, CommandArg(path));
    SendCommand(this, CMD_PLAY, 0);
  }
}

void MainWindow::TempoSpinChanged() {
  ToolBar* toolbar = Toolbar(state_.panels);
  if (toolbar == nullptr) {
    return;
  }
  // The spin's value becomes the base tempo, which StartSong later shows again. Without a spin the
  // stored tempo is sent to the engine unchanged.
  if (Spin* spin = toolbar->TempoSpin()) {
    state_.player.baseTempo = static_cast<uint16_t>(spin->Value());
  }
  const uint16_t tempo = state_.player.baseTempo;
  // The display follows only when the engine takes the tempo.
  if (state_.engine.TaktorSetWord(state_.player.instance, PROP_SONG_TEMPO, tempo) == 0) {
    SendToPanel(kToolbarPanel, CMD_SHOW_TEMPO, CommandArg(ShownTempo{tempo, tempo}));
    RefreshTimeDisplay();
  }
  if (CellTextField* field = toolbar->TempoField()) {
    field->repaint();
  }
}

void MainWindow::ToggleAutoRepeat() {
  // The setting is the one source: the button is pressed or released from it here, and
  // CMD_REPEAT_CHANGED sets the menu's mark from it.
  state_.settings.autoRepeat = state_.settings.autoRepeat ? 0 : 1;
  ButtonDown(kButtonAutoRepeat, state_.settings.autoRepeat ? 1 : 0);
  HandleCommand(CMD_REPEAT_CHANGED, 0);
}

void MainWindow::SongEnded() {
  // Unlike StopCommand this leaves Auto Play and the queue run as they are, so NextSong may go on
  // to another song.
  ButtonDown(kButtonStop, 1);
  SendCommand(this, CMD_NEXT_SONG, 0);
}

void MainWindow::TempoChanged() {
  // Only the current tempo is asked for; the base tempo stays the one set at load or by the spin.
  // Without an answer it remains 0, which FormatTempoText counts as none.
  uint16_t current = 0;
  state_.engine.TaktorGetWord(state_.player.instance, PROP_CURRENT_TEMPO, &current);
  SendToPanel(kToolbarPanel, CMD_SHOW_TEMPO,
              CommandArg(ShownTempo{state_.player.baseTempo, current}));
  RefreshTimeDisplay();
}

void MainWindow::AboutBox() {
  AboutDialog dialog(this, state_);
  dialog.exec();
}

// Ends the program: the window goes, and the start-up's shut-down closes the engine.
void MainWindow::Exit() {
  refresh_.stop();
  hide();
  // Both the Exit command and closeEvent come here, so the flag makes sure quitRequested is
  // emitted once.
  if (!quitRequested_) {
    quitRequested_ = true;
    emit quitRequested();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (EngineBound(state_)) {
    state_.engine.TaktorClose(state_.player.instance);
  }
  Exit();
  event->accept();
}

void MainWindow::RefreshTimeDisplay() {
  if (!PanelShown(kStatusPanel) || !EngineBound(state_)) {
    return;
  }
  const uint32_t elapsed = GetLongValue(state_, PROP_ELAPSED_MS);
  // Compared in whole seconds, so the text is drawn once a second and not at each tick: 1000 and
  // 1999 count as the same, 2000 is new.
  if (elapsed / 1000 != state_.player.lastShownElapsedMs / 1000) {
    const uint32_t total = GetLongValue(state_, PROP_SONG_LENGTH_MS);
    const QByteArray text = FormatTimeText(elapsed, total);
    SendCommand(StatusStrip(state_.panels), CMD_SET_TIME_TEXT, CommandArg(text.constData()));
    state_.player.lastShownElapsedMs = elapsed;
  }
  // Asked at each refresh and not just on a new second, since a measure can change at any moment;
  // both methods skip drawing when their value is unchanged.
  RefreshMeasureDisplay(false);
  RefreshPassDisplay();
}

// The pass of an endless loop beside the measure ("x2"; the times go on past the song's length).
void MainWindow::RefreshPassDisplay() {
  // Relies on RefreshTimeDisplay having checked that the status strip is shown and the engine
  // bound, as neither is tested here.
  uint16_t pass = 0;
  if (state_.engine.TaktorGetWord(state_.player.instance, PROP_LOOP_PASS, &pass) != 0) {
    pass = 0;
  }
  if (pass == lastShownPass_) {
    return;
  }
  lastShownPass_ = pass;
  if (CellTextField* field = StatusStrip(state_.panels)->Field(ID_EMPTY_FIELD)) {
    // A number appears from the second pass on; 0 and 1 clear the field, which also removes the
    // last song's count.
    field->SetText(pass >= 2 ? QByteArray("\x81\x7E") + QByteArray::number(pass) : QByteArray());
  }
}

void MainWindow::RefreshMeasureDisplay(bool force) {
  if (!PanelShown(kStatusPanel) || !EngineBound(state_)) {
    return;
  }
  uint16_t measure = 0;
  if (state_.engine.TaktorGetWord(state_.player.instance, PROP_CURRENT_MEASURE, &measure) != 0) {
    return;
  }
  // Stopped, the song stands at its start again: measure 1 beside the 0:00 (the engine keeps
  // the measure it stopped in).
  if (measure != 0 && state_.engine.TaktorStatus(state_.player.instance) == PLAY_STOPPED) {
    measure = 1;
  }
  // A resize passes `force` to have the same measure drawn again; otherwise an unchanged one is
  // skipped.
  if (measure == state_.player.lastShownMeasure && !force) {
    return;
  }
  StatusStrip(state_.panels)->SetMeasureText(FormatMeasureText(measure));
  state_.player.lastShownMeasure = measure;
}

void MainWindow::RefreshChannelPanel(uint32_t elapsedMs) {
  if (!PanelShown(kChannelPanel) || !EngineBound(state_)) {
    return;
  }
  ChannelPanel(state_.panels)->Refresh(elapsedMs);
}

void MainWindow::UpdateRefreshTimer() {
  // The engine is tested first because the last condition calls it. The timer runs only while a
  // song plays and the status strip or the channels are there to show it, so whatever changes one
  // of these should lead to a call of this method.
  const bool playing = EngineBound(state_) && state_.player.SongLoaded &&
                       (PanelShown(kStatusPanel) || PanelShown(kChannelPanel)) &&
                       state_.engine.TaktorStatus(state_.player.instance) == PLAY_RUNNING;
  if (playing && !refresh_.isActive()) {
    refresh_.start();
  } else if (!playing && refresh_.isActive()) {
    refresh_.stop();
  }
}

void MainWindow::ButtonDown(uint16_t button, uint16_t state) {
  SendToPanel(kToolbarPanel, CMD_BUTTON_DOWN, CommandArg(ButtonPress{button, state}));
}

void MainWindow::SendToPanel(int index, uint16_t code, intptr_t lParam) {
  SendCommand(Panel(index), code, lParam);
}

void MainWindow::SendToTempoSpin(uint16_t code) {
  if (ToolBar* toolbar = Toolbar(state_.panels)) {
    SendCommand(toolbar->TempoSpin(), code, 0);
  }
}

// "Taktor - PATH", or only the file's name while the window is minimised.
void MainWindow::SetCaption() {
  if (!state_.player.SongLoaded) {
    setWindowTitle(QString::fromLatin1(player::kAppCaption));
    return;
  }
  QString name = QFile::decodeName(state_.player.currentSongPath);
  if (isMinimized()) {
    // "/songs/a.rcp" becomes "a.rcp". A name without a slash stays whole, since lastIndexOf then
    // gives -1 and the cut starts at 0.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  }
  setWindowTitle(QString::fromLatin1(player::kAppCaption) + QStringLiteral(" - ") + name);
}

void MainWindow::RecordWindowRect() {
  // A minimised, maximised or hidden window is not recorded, so the settings keep the last
  // ordinary place.
  if (isMinimized() || isMaximized() || !isVisible()) {
    return;
  }
  const QRect frame = frameGeometry();
  // The right and bottom edges are left plus width and top plus height, because QRect::right() is
  // one less: a frame at 100 with width 600 ends at 700, not 699.
  state_.settings.windowRect = {static_cast<int16_t>(frame.left()),
                                static_cast<int16_t>(frame.top()),
                                static_cast<int16_t>(frame.left() + frame.width()),
                                static_cast<int16_t>(frame.top() + frame.height())};
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  RecordWindowRect();
  // Each panel that is shown learns the new width of the client area; the hidden ones are passed
  // over.
  for (int i = 0; i < kPanelCount; ++i) {
    if (PanelShown(i)) {
      SendToPanel(i, CMD_FIT_WIDTH,
                  CommandArg(ClientWidth{static_cast<uint16_t>(ClientArea(this)->width())}));
    }
  }
  if (state_.player.SongLoaded) {
    SetCaption();
  }
  if (PanelShown(kStatusPanel)) {
    // The values have not changed, so an ordinary refresh would skip them; the time is asked to
    // repaint and the measure is forced.
    SendCommand(StatusStrip(state_.panels), CMD_SET_TIME_TEXT, kRepaintText);
    RefreshMeasureDisplay(true);
  }
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RecordWindowRect();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimising and restoring switch the caption between the file's name and its whole path.
  if (event->type() == QEvent::WindowStateChange && state_.player.SongLoaded) {
    SetCaption();
  }
}

namespace {
std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> names;
  if (data == nullptr || !data->hasUrls()) {
    return names;
  }
  for (const QUrl& url : data->urls()) {
    // Links that are not local files are left out. The names are encoded as the file system wants
    // them, the reverse of what SetCaption does to show a path.
    if (url.isLocalFile()) {
      names.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
  }
  return names;
}
}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only with at least one local file in it.
  if (!DroppedFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const std::vector<std::string> names = DroppedFiles(event->mimeData());
  if (names.empty() || !EngineBound(state_)) {
    return;
  }
  event->acceptProposedAction();
  // The queue decides what follows from whether a song is loaded, whether playing on is wanted
  // (Auto Play or a running queue) and whether the queue repeats. Its answer names a path to load,
  // whether to play, and a result to tell.
  const player::DropFollowUp follow = player::QueueAddDroppedFiles(
      state_.queue, names, state_.player.SongLoaded != 0,
      state_.settings.autoPlay != 0 || state_.player.ContinueQueue != 0,
      state_.settings.autoRepeat != 0);
  if (const char* message = player::QueueResultMessage(follow.result)) {
    ShowMessageBox(this, message, player::kAppCaption, MB_OK);
  }
  if (follow.loadPath != nullptr) {
    LoadNextByHand();
    SendCommand(this, CMD_LOAD_SONG, CommandArg(follow.loadPath));
  }
  if (follow.play) {
    // Sent also after a load that failed, where CMD_PLAY finds no song and does nothing.
    SendCommand(this, CMD_PLAY, 0);
  }
}

// After a song that could not be loaded: the song-end rule picks what comes next. The queue's
// first song loaded to wait (not to play) is followed by the next one, also only loaded.
void MainWindow::GoOnAfterFailedLoad() {
  // This runs later from the event loop, so by now a song may have been loaded or the program may
  // be closing; in both cases the queue is left alone.
  if (state_.player.SongLoaded || quitRequested_) {
    return;
  }
  if (failedLoadWaited_) {
    // Auto Repeat is passed as off here, whatever the setting says. When the queue has nothing
    // more to give, the window stays without a song.
    if (const char* path = player::QueueTakeNext(state_.queue, false)) {
      loadWaits_ = true;
      SendCommand(this, CMD_LOAD_SONG, CommandArg(path));
    }
    return;
  }
  SongEnded();
}

void MainWindow::ReportLoadFailure(const char* path, int16_t rc) {
  const std::string text = LoadFailureText(path, rc);
  // Goes straight into the kept lines and not through the platform's sink, so the log window shows
  // it but the sink installed before does not get it.
  DeviceLog::Instance().Add(platform::LogLevel::kWarning, text.c_str());
  if (StatusBar* strip = StatusStrip(state_.panels)) {
    if (CellTextField* field = strip->Field(ID_REST_FIELD)) {
      field->SetText(QByteArray::fromStdString(text));
      field->setToolTip(QString::fromStdString(text));
    }
  }
}

void MainWindow::ClearLoadFailure() {
  // The message stays in the status strip until the Stop command clears it here.
  if (StatusBar* strip = StatusStrip(state_.panels)) {
    if (CellTextField* field = strip->Field(ID_REST_FIELD)) {
      field->SetText({});
      field->setToolTip({});
    }
  }
}

// "bad.rcp: not an RCP song file": the file's name and the engine's reason.
std::string LoadFailureText(const char* path, int16_t rc) {
  const std::string whole = path != nullptr ? path : "";
  // "/songs/bad.rcp" has its last slash at 6, so the name starts at 7; without a slash the whole
  // text is the name. A null path gives an empty name before the colon.
  const size_t slash = whole.find_last_of('/');
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  return name + ": " + player::LoadRefusalText(whole, rc);
}

}  // namespace taktor::window
