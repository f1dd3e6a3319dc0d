// The window module's one entry: the window console, opened for the
// program, which owns it from then on.
#include <utility>

#include "console/program_name.hpp"
#include "window/failure_box.hpp"
#include "window/window_console.hpp"

// A window that cannot open says why in a message box as well, for a game
// started from a desktop's menu, with no terminal to read it on.
extern "C" __attribute__((visibility("default"))) Console* vexilar_tirven_window_1(
    WindowOptions* options, std::string* reason) {
  std::unique_ptr<WindowConsole> con = WindowConsole::open(std::move(*options), *reason);
  if (!con) show_failure_box(std::string(program_name) + ": " + *reason);
  return con.release();
}
