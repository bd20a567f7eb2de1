// taktor: the player window, with its media controls on the session bus.
#include "player/window/desktop/mpris_service.h"
#include "player/window/shell/player_main.h"

int main(int argc, char** argv) {
  return taktor::window::RunPlayer(argc, argv, [](taktor::window::MainWindow* window) {
    return std::make_unique<taktor::window::MprisService>(window);
  });
}
