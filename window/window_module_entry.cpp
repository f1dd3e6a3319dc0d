// The window module's one entry: the window console, opened for the
// program, which owns it from then on.
#include <utility>

#include "window/window_console.hpp"

extern "C" __attribute__((visibility("default"))) Console* vexilar_tirven_window_1(
    WindowOptions* options, std::string* reason) {
  return WindowConsole::open(std::move(*options), *reason).release();
}
