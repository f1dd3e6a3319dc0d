#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "console/console_core.hpp"
#include "console/module_loader.hpp"
#include "console/sound_way.hpp"

// The window edition as the program sees it. The window's front end, with
// SDL2, FreeType and fontconfig, lives in the window module, loaded only
// when the window is chosen, so that the terminal edition maps none of them.
// The console core stays in the program: the module only shows frames,
// takes what arrives and waits, and tells the core what came through a
// plain interface that nothing unwinds across (the module has a C++
// runtime of its own).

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

// What the window's front end tells the console core it serves. Called
// from the front end's own calls only, on the game's thread; none of them
// throws.
class WindowCore {
 public:
  // A key the player typed, as the PC's key: size bytes from bytes.
  virtual void key_arrived(const char* bytes, std::size_t size) noexcept = 0;
  // How sounds are heard, from what the front end knows: whether the player
  // muted the game and whether it has a speaker to sound through.
  virtual SoundWay decide_sound_way(bool mute, bool speaker_built) noexcept = 0;
  // The game must end with status: 0 for the close button, 128 + the
  // signal for a signal that ends it, 1 for the display gone (its line
  // already said). The core ends it once the call it is in returns.
  virtual void end_game(int status) noexcept = 0;

 protected:
  ~WindowCore() = default;
};

// The window's front end, as the core drives it: the calls of a console
// core's front end (see ConsoleCore), none of which throws. Once an end is
// due, every wait returns at once.
class WindowFrontEnd {
 public:
  // Closes the window, if still open, and frees the front end.
  virtual void destroy() noexcept = 0;
  virtual bool ready_to_draw(bool may_wait) noexcept = 0;
  virtual void show(const FrameUpdate& update) noexcept = 0;
  virtual bool take_input() noexcept = 0;
  virtual bool wait_for_input(int milliseconds) noexcept = 0;
  virtual void rest(int milliseconds) noexcept = 0;
  virtual bool play_sound(double hz, double seconds) noexcept = 0;
  // Closes the window before another program starts.
  virtual void give_back() noexcept = 0;

 protected:
  ~WindowFrontEnd() = default;
};

// Loads the window module, once it matches print, and opens its console,
// or says in reason why it cannot (the module missing, damaged or broken,
// no display, no PC font) and returns nothing.
std::unique_ptr<Console> open_window_edition(WindowOptions options, const ModulePrint& print,
                                             std::string& reason);

// The size and hash of the window module this program was built with, in
// the program alone (the module cannot hold its own print).
ModulePrint window_module_print();

// The module's file and its one entry, which opens the window's front end
// for the core given, or returns null with the reason (a string ending in
// a zero, at most reason_size bytes with it) when it cannot. The number
// changes whenever the entry or what crosses between program and module
// does, so that a module left from another build is refused.
constexpr const char* window_module_file = "vexilar-tirven-window.so";
constexpr const char* window_module_entry = "vexilar_tirven_window_2";
using OpenWindowFrontEnd = WindowFrontEnd*(bool mute, WindowCore* core, char* reason,
                                           std::size_t reason_size) noexcept;
