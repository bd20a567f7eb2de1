/*
 * Runs the program from command line to exit code. RunPlayer sorts the arguments into options and
 * songs, checks for a display before Qt starts, and gives way to a copy that is already running.
 * Otherwise PlayerShell starts the engine and window, the instance server and stop signals are
 * tied to that window, and the event loop runs until the window asks to quit. Shutdown then
 * supplies the exit code.
 */
#include "player/window/shell/player_main.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "player/window/commands/command_dispatch.h"
#include "player/window/shell/about_box.h"
#include "player/window/shell/app_icon.h"
#include "player/window/shell/main_menu.h"
#include "player/window/shell/player_shell.h"
#include "player/window/shell/single_instance.h"
#include "player/window/shell/stop_signals.h"

namespace taktor::window {

namespace {
// A variable that exists but is empty counts as not set.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}
}  // namespace

std::string UsageText() {
  return "Usage: taktor [SONG.rcp | QUEUE.rcq]...\n"
         "Plays Recomposer songs in a window: the songs and the songs of queue files on the\n"
         "command line play one after another, and the program ends after the last of them\n"
         "unless Stop is pressed. A second start brings the running player to the front.\n"
         "\n"
         "  --help     show this text and end\n"
         "  --version  show the version and end\n"
         "\n"
         "Settings: Taktor.ini in $TAKTOR_CONFIG_DIR, else $XDG_CONFIG_HOME/taktor, else\n"
         "~/.config/taktor. Without a display, play songs with taktor-cli.\n";
}

std::string VersionText() {
  return std::string("taktor ") + ProductVersion();
}

std::string NoDisplayReason() {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) {
    return {};
  }
  return "taktor: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
         "play songs in a terminal with taktor-cli";
}

int RunPlayer(int argc, char** argv, const WindowAddOn& addOn) {
  std::vector<std::string> songs;
  // Cleared by "--", after which every argument is a song: `taktor -- --help` plays a file named
  // "--help".
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    } else if (options && std::strcmp(arg, "--version") == 0) {
      std::printf("%s\n", VersionText().c_str());
      return 0;
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      // A lone "-" fails the second test and is taken as a song. Qt's own options, such as
      // -platform, end here too with code 2.
      std::fprintf(stderr, "taktor: unknown option '%s' (see taktor --help)\n", arg);
      return 2;
    } else {
      songs.emplace_back(arg);
    }
  }
  // Must come before QApplication, which aborts the process when it cannot reach a display.
  const std::string noDisplay = NoDisplayReason();
  if (!noDisplay.empty()) {
    std::fprintf(stderr, "%s\n", noDisplay.c_str());
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("taktor"));
  QApplication::setApplicationVersion(QString::fromLatin1(ProductVersion()));
  QGuiApplication::setDesktopFileName(QStringLiteral("taktor"));
  QApplication::setWindowIcon(AppIcon());
  // Closing a window does not end the loop; the quit comes from quitRequested below.
  QApplication::setQuitOnLastWindowClosed(false);

  // A second start only brings the first to the front; its songs are not queued.
  if (ActivateRunningCopy()) {
    return 0;
  }

  PlayerShell shell;
  if (std::optional<int> ended = shell.Start(songs)) {
    return *ended;
  }
  InstanceServer server;
  server.Listen(shell.Window());
  // Queued, so a request made before exec() still ends the loop; a direct quit() would have no
  // effect then.
  QObject::connect(shell.Window(), &MainWindow::quitRequested, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  // A kill, Ctrl+C or the session's end: File > Exit.
  StopSignals stopSignals([&shell](int) { SendCommand(shell.Window(), IDM_EXIT, 0); });
  std::unique_ptr<QObject> added = addOn ? addOn(shell.Window()) : nullptr;
  app.exec();
  // The add-on was given the window, so it goes before Shutdown destroys that window.
  added.reset();
  return shell.Shutdown();
}

}  // namespace taktor::window
