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

using player::g_boundApi;
using player::g_player;
using player::g_queue;
using player::g_settings;

constexpr unsigned kErrorStyle = MB_OK | MB_ICONSTOP;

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
void ClampPeriod(uint16_t* period, uint16_t periodId, uint16_t rangeId) {
  const uint16_t client = g_player.instance;
  if (*period == 0) {
    g_boundApi.TaktorGetWord(client, periodId, period);
  } else {
    uint32_t range = 0;
    g_boundApi.TaktorGetLong(client, rangeId, &range);
    const auto [lowest, longest] = WordsOf(range);
    if (*period < lowest) {
      *period = lowest;
    } else if (*period > longest) {
      *period = longest;
    }
  }
  g_boundApi.TaktorSetWord(client, periodId, *period);
}

// [Display] ToolbarFont: 0 asks for the system's fixed font instead of the panel font.
bool OwnPanelFont() {
  char section[player::kNameBufferSize];
  char key[player::kNameBufferSize];
  if (player::LoadPlayerString(player::STR_KEY_TOOLBAR_FONT, key, sizeof key) == 0) return true;
  if (player::LoadPlayerString(player::STR_SECTION_DISPLAY, section, sizeof section) == 0) {
    std::strcpy(section, player::kFallbackSection);
  }
  return platform::GetPrivateProfileInt(section, key, 1, player::SettingsFileName().c_str()) != 0;
}

}  // namespace

PlayerShell::PlayerShell() = default;

PlayerShell::~PlayerShell() {
  if (started_) {
    Shutdown();
  } else {
    FreeEngine();
  }
}

std::optional<int> PlayerShell::Start(const std::vector<std::string>& songs) {
  DeviceLog::Instance().Install();
  g_player = player::PlayerState{};
  g_settings = player::PlayerSettings{};
  player::QueueFree(g_queue);
  g_player.instance = kPlayerClient;

  player::ReadSettings(g_settings, DesktopRect());

  table_ = player::EngineBindingTable(g_boundApi);
  const player::BindingUi ui{&RunVersionCheckDialog, [](const char* text, const char* caption) {
                               ShowMessageBox(nullptr, text, caption, kErrorStyle);
                             }};
  const int16_t bound = player::BindEngine(g_player.instance, player::STR_ENGINE_LIBRARY,
                                           table_.data(), &g_player.engineLibrary, ui);
  if (bound != 0) {
    char text[player::kMessageBufferSize];
    player::EngineErrorText(g_player.instance, bound, text, sizeof text);
    ShowMessageBox(nullptr, text, player::kAppCaption, kErrorStyle);
    FreeEngine();
    return 0;
  }

  // Without any font the player ends silently. Widget classes need no registration.
  if (!LoadPanelFont(true, OwnPanelFont())) {
    FreeEngine();
    return 0;
  }
  window_ = std::make_unique<MainWindow>();
  if (!window_->CreatePanels()) {
    ShowMessageBox(window_.get(), player::kMsgInsufficientMemory, player::kAppCaption, kErrorStyle);
    FreeEngine();
    return 0;
  }

  bridge_ = std::make_unique<EngineNotifyBridge>(kMainWindowHandle, window_.get());
  if (g_boundApi.TaktorOpen(g_player.instance,
                            bridge_->Registered() ? bridge_->WindowHandle() : 0) != 0) {
    ShowStringMessage(window_.get(), player::STR_ERR_ENGINE_IN_USE);
    FreeEngine();
    return 0;
  }
  uint16_t available = 0;
  if (g_boundApi.TaktorGetWord(g_player.instance, PROP_DEVICE_FLAGS, &available) == 0 &&
      available == 0) {
    ShowStringMessage(window_.get(), player::STR_ERR_NO_MIDI_DEVICE);
    g_boundApi.TaktorClose(g_player.instance);
    FreeEngine();
    return 0;
  }
  FetchDeviceList();
  ApplyEngineDefaults();

  ToolBar* toolbar = Toolbar();
  if (toolbar != nullptr) SendCommand(toolbar->TempoSpin(), CMD_SPIN_DISABLE, 0);
  SendCommand(toolbar, CMD_SET_TEMPO_RANGE, CommandArg(ValueRange{8, 250}));
  SendCommand(toolbar, CMD_SET_TEMPO, 120);
  window_->CenterMainWindow();

  if (const char* message = player::QueueResultMessage(player::QueueAddFiles(g_queue, songs))) {
    ShowMessageBox(window_.get(), message, player::kAppCaption, MB_OK);
  }
  if (const char* path = player::StartQueueRun(g_queue, g_player, g_settings.autoRepeat != 0)) {
    // Posted: the song loads and plays once the window is on the screen.
    PostCommand(window_.get(), CMD_LOAD_SONG, CommandArg(path));
    PostCommand(window_.get(), CMD_PLAY, 0);
  }
  window_->show();
  if (g_settings.savedWindowRect.left != player::kRectUnset) window_->ClampToScreen();
  g_player.lastShownElapsedMs = 0xFFFFFFFF;
  started_ = true;
  return std::nullopt;
}

int PlayerShell::Shutdown() {
  if (!started_) return 0;
  started_ = false;
  g_boundApi.TaktorClose(g_player.instance);
  FreeEngine();
  FreeDeviceList();
  LoadPanelFont(false);
  player::WriteSettings(g_settings);
  player::QueueFree(g_queue);
  return 0;
}

void PlayerShell::FreeEngine() {
  window_.reset();
  bridge_.reset();
  if (g_player.engineLibrary != nullptr) {
    platform::FreeLibrary(g_player.engineLibrary);
    g_player.engineLibrary = nullptr;
  }
  g_boundApi = player::EngineApi{};
  DeviceLog::Instance().Uninstall();
}

void PlayerShell::ApplyEngineDefaults() {
  ClampPeriod(&g_settings.mmePlayPeriod, PROP_MME_PLAY_TIME_PERIOD, PROP_MME_PERIOD_RANGE);
  ClampPeriod(&g_settings.smpuParsePeriod, PROP_SMPU_PARSE_TIME_PERIOD, PROP_SMPU_PERIOD_RANGE);
  g_boundApi.TaktorSetLong(g_player.instance, PROP_OPTION_MASK, g_settings.engineOptions);
}

}  // namespace taktor::window
