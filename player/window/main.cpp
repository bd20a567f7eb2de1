// taktor: the player window.
#include "player/window/shell/player_main.h"

int main(int argc, char** argv) {
  return taktor::window::RunPlayer(argc, argv);
}
