// The program `taktor`: its command line (--help, --version, songs and queue files), the check
// for a display, the single-instance guard, then start-up, the event loop and shut-down.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace taktor::window {

// The usage text of --help.
std::string UsageText();
// "taktor VERSION".
std::string VersionText();
// Why the window cannot open here, or the empty text when a display (or a Qt platform chosen
// through QT_QPA_PLATFORM) is there.
std::string NoDisplayReason();

class MainWindow;

// What the program adds to a started window (the media controls on the session bus): made once
// the window is up, removed when the event loop has ended, before shut-down.
using WindowAddOn = std::function<std::unique_ptr<QObject>(MainWindow*)>;

int RunPlayer(int argc, char** argv, const WindowAddOn& addOn = {});

}  // namespace taktor::window
