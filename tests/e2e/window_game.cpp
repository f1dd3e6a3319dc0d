// The game in a window, for the end-to-end tests: run_program on a
// WindowConsole, muted with --mute.
#include <string>

#include "app/main_flow.hpp"
#include "window/window_console.hpp"

int main(int argc, char** argv) {
  bool mute = false;
  for (int i = 1; i < argc; ++i) mute = mute || std::string(argv[i]) == "--mute";
  WindowConsole con(mute);
  run_program(con);
}
