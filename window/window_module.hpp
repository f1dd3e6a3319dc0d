#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "console/module_loader.hpp"

// The window edition as the program sees it. The window console, with SDL2,
// FreeType and fontconfig, lives in the window module, loaded only when the
// window is chosen, so that the terminal edition maps none of them.

// Whether a window can be opened here: an X or Wayland display is named.
bool window_display_available();

struct WindowOptions {
  // No sound at all; beeps and tones still take their time.
  bool mute = false;
  // Starts the program a hand-over names, after the window is closed. By
  // default the program replaces this one (from PATH); a stand-in given
  // here is called instead and hand_over then returns 0.
  std::function<void(const std::string& name)> start_program;
  // Called at every poll that finds no key waiting, so a test can type what
  // the screen shows it waiting for.
  std::function<void()> on_empty_poll;
};

// Loads the window module, once it matches print, and opens its console,
// or says in reason why it cannot (the module missing, damaged or broken,
// no display, no PC font) and returns nothing.
std::unique_ptr<Console> open_window_edition(WindowOptions options, const ModulePrint& print,
                                             std::string& reason);

// The size and hash of the window module this program was built with, in
// the program alone (the module cannot hold its own print).
ModulePrint window_module_print();

// The module's file and its one entry, which opens the window console: the
// caller owns what it returns; null, with the reason, when it cannot. The
// number changes whenever the entry or the console's shape does, so that a
// module left from another build is refused.
constexpr const char* window_module_file = "vexilar-tirven-window.so";
constexpr const char* window_module_entry = "vexilar_tirven_window_1";
using OpenWindowConsole = Console*(WindowOptions* options, std::string* reason);
