/*
 * Takes the player from nothing to a shown window and back. Start reads the settings, binds the
 * engine library into state_.engine, creates the window and the notify bridge, opens the engine,
 * then queues the songs and posts the first one. Each step uses what the earlier ones left in
 * state_, so their order matters. A step that fails calls FreeEngine and returns an exit code,
 * while success sets started_, which decides whether the destructor runs the full Shutdown or only
 * FreeEngine.
 */
#include "player/window/shell/player_shell.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstring>

#include "platform/library.h"
#include "platform/profile.h"
#include "player/core/binding/engine_api.h"
#include "player/core/binding/engine_error_text.h"
#include "player/core/player_state.h"
#include "player/core/player_strings.h"
#include "player/core/queue/play_queue.h"
#include "player/core/queue/song_end_rule.h"
#include "player/core/settings/player_settings.h"
#include "player/core/settings/setting_names.h"
#include "player/window/commands/command_args.h"
#include "player/window/commands/command_codes.h"
#include "player/window/controls/spin.h"
#include "player/window/dialogs/device_list_fetch.h"
#include "player/window/dialogs/message_box.h"
#include "player/window/panels/panels.h"
#include "player/window/panels/toolbar.h"
#include "player/window/shell/device_log.h"
#include "player/window/shell/version_check_dialog.h"

namespace taktor::window {

namespace {

constexpr unsigned kErrorStyle = MB_OK | MB_ICONSTOP;

// Right and bottom lie one past the last pixel: a screen 1920 wide at 0 gives right 1920, where
// QRect::right() would give 1919. Without a screen the size is taken as 1024 by 768.
player::Rect DesktopRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect r = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  return {static_cast<int16_t>(r.left()), static_cast<int16_t>(r.top()),
          static_cast<int16_t>(r.left() + r.width()), static_cast<int16_t>(r.top() + r.height())};
}

void ShowStringMessage(QWidget* owner, uint16_t stringId) {
  char text[player::kMessageBufferSize];
  player::LoadPlayerString(stringId, text, sizeof text);
  ShowMessageBox(owner, text, player::kAppCaption, kErrorStyle);
}

// The clamp of a timer period into the engine's range (low word the shortest, high the longest).
void ClampPeriod(WindowState& state, uint16_t* period, uint16_t periodId, uint16_t rangeId) {
  const uint16_t client = state.player.instance;
  // Zero means no period of the user's own: the engine's current value is read into the setting.
  // Any other value is brought into the engine's range; with a range of 1 to 1000, a period of
  // 2000 becomes 1000.
  if (*period == 0) {
    state.engine.TaktorGetWord(client, periodId, period);
  } else {
    uint32_t range = 0;
    state.engine.TaktorGetLong(client, rangeId, &range);
    const auto [lowest, longest] = WordsOf(range);
    if (*period < lowest) {
      *period = lowest;
    } else if (*period > longest) {
      *period = longest;
    }
  }
  // `period` points into the settings, so the adjusted value is also the one Shutdown writes to
  // the settings.
  state.engine.TaktorSetWord(client, periodId, *period);
}

// [Display] ToolbarFont: 0 asks for the system's fixed font instead of the panel font.
bool OwnPanelFont() {
  // A missing key name or a missing entry both mean the panel font; a missing section name falls
  // back to kFallbackSection.
  char section[player::kNameBufferSize];
  char key[player::kNameBufferSize];
  if (player::LoadPlayerString(player::STR_KEY_TOOLBAR_FONT, key, sizeof key) == 0) {
    return true;
  }
  if (player::LoadPlayerString(player::STR_SECTION_DISPLAY, section, sizeof section) == 0) {
    std::strcpy(section, player::kFallbackSection);
  }
  return platform::GetPrivateProfileInt(section, key, 1, player::SettingsFileName().c_str()) != 0;
}

}  // namespace

PlayerShell::PlayerShell() = default;

// After a failed Start or an earlier Shutdown only FreeEngine runs. It may run twice, since the
// window, bridge and library pointers are null by then.
PlayerShell::~PlayerShell() {
  if (started_) {
    Shutdown();
  } else {
    FreeEngine();
  }
}

std::optional<int> PlayerShell::Start(const std::vector<std::string>& songs) {
  DeviceLog::Instance().Install();
  state_.player = player::PlayerState{};
  state_.settings = player::PlayerSettings{};
  player::QueueFree(state_.queue);
  state_.player.instance = kPlayerClient;

  player::ReadSettings(state_.settings, DesktopRect());

  // The rows are built from state_.engine, and BindEngine works through them; the engine calls
  // further down go through state_.engine.
  table_ = player::EngineBindingTable(state_.engine);
  const player::BindingUi ui{&RunVersionCheckDialog, [](const char* text, const char* caption) {
                               ShowMessageBox(nullptr, text, caption, kErrorStyle);
                             }};
  // Zero means bound; any other result is turned into the message text below. There is no main
  // window yet, so the messages of this step have no owner.
  const int16_t bound = player::BindEngine(state_.player.instance, player::STR_ENGINE_LIBRARY,
                                           table_.data(), &state_.player.engineLibrary, ui);
  if (bound != 0) {
    char text[player::kMessageBufferSize];
    player::EngineErrorText(state_.player.instance, bound, text, sizeof text);
    ShowMessageBox(nullptr, text, player::kAppCaption, kErrorStyle);
    FreeEngine();
    return 0;
  }

  // Without any font the player ends silently. Widget classes need no registration.
  if (!LoadPanelFont(state_.panels, true, OwnPanelFont())) {
    FreeEngine();
    return 0;
  }
  // The window works on state_, which belongs to the shell and so outlives it.
  window_ = std::make_unique<MainWindow>(state_);
  if (!window_->CreatePanels()) {
    ShowMessageBox(window_.get(), player::kMsgInsufficientMemory, player::kAppCaption, kErrorStyle);
    FreeEngine();
    return 0;
  }

  // Made before TaktorOpen, which takes the bridge's handle. If the bridge could not register, the
  // engine is opened with handle 0 instead.
  bridge_ = std::make_unique<EngineNotifyBridge>(kMainWindowHandle, window_.get());
  if (state_.engine.TaktorOpen(state_.player.instance,
                               bridge_->Registered() ? bridge_->WindowHandle() : 0) != 0) {
    ShowStringMessage(window_.get(), player::STR_ERR_ENGINE_IN_USE);
    FreeEngine();
    return 0;
  }
  uint16_t available = 0;
  // Only a successful read of zero flags counts as having no device; if the read itself fails,
  // start-up goes on.
  if (state_.engine.TaktorGetWord(state_.player.instance, PROP_DEVICE_FLAGS, &available) == 0 &&
      available == 0) {
    ShowStringMessage(window_.get(), player::STR_ERR_NO_MIDI_DEVICE);
    // From here on the engine is open, so it is closed before FreeEngine clears the entry points
    // and frees the library.
    state_.engine.TaktorClose(state_.player.instance);
    FreeEngine();
    return 0;
  }
  FetchDeviceList(state_);
  // Needs the open engine, as it asks for the period ranges and sends the user's periods and
  // options.
  ApplyEngineDefaults();

  ToolBar* toolbar = Toolbar(state_.panels);
  if (toolbar != nullptr) {
    SendCommand(toolbar->TempoSpin(), CMD_SPIN_DISABLE, 0);
  }
  SendCommand(toolbar, CMD_SET_TEMPO_RANGE, CommandArg(ValueRange{8, 250}));
  SendCommand(toolbar, CMD_SET_TEMPO, 120);
  window_->CenterMainWindow();

  // A null message means there is nothing to report. A message does not stop start-up, and the
  // queue is still run.
  if (const char* message =
          player::QueueResultMessage(player::QueueAddFiles(state_.queue, songs))) {
    ShowMessageBox(window_.get(), message, player::kAppCaption, MB_OK);
  }
  if (const char* path =
          player::StartQueueRun(state_.queue, state_.player, state_.settings.autoRepeat != 0)) {
    // Posted: the song loads and plays once the window is on the screen.
    PostCommand(window_.get(), CMD_LOAD_SONG, CommandArg(path));
    // Posted after CMD_LOAD_SONG so that the song is loaded before it is asked to play.
    PostCommand(window_.get(), CMD_PLAY, 0);
  }
  window_->show();
  // The clamp is for a restored position only; with left still at kRectUnset there is none, and
  // the window stays where CenterMainWindow put it.
  if (state_.settings.savedWindowRect.left != player::kRectUnset) {
    window_->ClampToScreen();
  }
  state_.player.lastShownElapsedMs = 0xFFFFFFFF;
  // Set last: only now does the destructor or Shutdown close the engine and write the settings.
  started_ = true;
  return std::nullopt;
}

int PlayerShell::Shutdown() {
  if (!started_) {
    return 0;
  }
  // Cleared first, so a second call, or the destructor after RunPlayer's call, does not close the
  // engine or write the settings again.
  started_ = false;
  // Must precede FreeEngine, which empties state_.engine and would leave no TaktorClose to call.
  state_.engine.TaktorClose(state_.player.instance);
  FreeEngine();
  FreeDeviceList(state_);
  LoadPanelFont(state_.panels, false);
  player::WriteSettings(state_.settings);
  player::QueueFree(state_.queue);
  return 0;
}

// Shared by the failure paths and Shutdown. The window and bridge go while the library is still
// loaded; afterwards the entry points are emptied, because they would point into unloaded code. It
// does not close the engine, so a caller that opened it does that first.
void PlayerShell::FreeEngine() {
  window_.reset();
  bridge_.reset();
  if (state_.player.engineLibrary != nullptr) {
    platform::FreeLibrary(state_.player.engineLibrary);
    state_.player.engineLibrary = nullptr;
  }
  state_.engine = player::EngineApi{};
  DeviceLog::Instance().Uninstall();
}

// Both periods may be changed in the settings here, while the option mask is sent as it stands.
void PlayerShell::ApplyEngineDefaults() {
  ClampPeriod(state_, &state_.settings.mmePlayPeriod, PROP_MME_PLAY_TIME_PERIOD,
              PROP_MME_PERIOD_RANGE);
  ClampPeriod(state_, &state_.settings.smpuParsePeriod, PROP_SMPU_PARSE_TIME_PERIOD,
              PROP_SMPU_PERIOD_RANGE);
  state_.engine.TaktorSetLong(state_.player.instance, PROP_OPTION_MASK,
                              state_.settings.engineOptions);
}

}  // namespace taktor::window
