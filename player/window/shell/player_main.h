// The program `taktor`: its command line (--help, --version, songs and queue files), the check
// for a display, the single-instance guard, then start-up, the event loop and shut-down.
#pragma once

#include <string>

namespace taktor::window {

// The usage text of --help.
std::string UsageText();
// "taktor VERSION".
std::string VersionText();
// Why the window cannot open here, or the empty text when a display (or a Qt platform chosen
// through QT_QPA_PLATFORM) is there.
std::string NoDisplayReason();

int RunPlayer(int argc, char** argv);

}  // namespace taktor::window
