#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console_core.hpp"
#include "console/stderr_log.hpp"
#include "console/stop_signals.hpp"
#include "console/text_screen.hpp"
#include "picture/glyph_font.hpp"
#include "picture/picture_presenter.hpp"
#include "picture/renderer.hpp"
#include "sound/speaker.hpp"
#include "window/key_table.hpp"
#include "window/window_module.hpp"

struct SDL_Window;
class WaylandWindow;
class WindowOutput;

// The Console in a window, through SDL2's video on X and a window of its
// own on Wayland: the 40 x 25 screen as the PC's 360 x 400 picture, shown at
// 4:3 with every pixel sharp and black bars around it. Only the cells that
// changed are scaled and sent to the window, and nothing while the program
// waits with the screen unchanged; a minimised window is not drawn where the
// display says so. F11 and Alt+Enter toggle full screen.
//
// The window's close button ends the game at once with status 0; Ctrl-C,
// SIGTERM, SIGHUP and SIGQUIT end it with status 128 + the signal.
class WindowConsole final : public ConsoleCore {
 public:
  // Opens the window, or says in reason why it cannot (no display, no PC
  // font) and returns nothing.
  static std::unique_ptr<WindowConsole> open(WindowOptions options, std::string& reason);
  ~WindowConsole() override;

  // The picture as last drawn, cursor included.
  const PixelImage& picture() const { return drawing_->picture(); }
  // What the window shows now, read back from its pixels (bars included).
  PixelImage window_pixels();

 private:
  using Clock = std::chrono::steady_clock;

  explicit WindowConsole(WindowOptions options);

  // Loads the font and opens the window on the display; false (with
  // reason) when either cannot be done.
  bool open_window(std::string& reason);
  // Opens the display that shows the window: the driver the player named in
  // SDL_VIDEODRIVER, else X where DISPLAY is set, then Wayland (a window of
  // the game's own there, SDL's video elsewhere); false (with reason: what
  // was tried and why it failed) when there is none.
  bool start_video(std::string& reason);
  // Sets an environment variable that SDL or a library under it reads as
  // the video starts, where the player has not set it, to be unset once it
  // has been read.
  void set_for_sdl(const std::string& name, const std::string& value);
  // Whether this build opens Wayland windows itself.
  static bool wayland_built();
  // Opens the game's own window on the Wayland display; false, with why
  // (the display's name and what went wrong), when it cannot.
  bool open_wayland(std::string& why);
  bool on_wayland() const;
  // Chooses how the window is drawn: on Wayland into shared memory; else
  // into its own framebuffer (X), else through SDL's renderer; false (with
  // reason) when none works.
  bool open_output(std::string& reason);

  bool ready_to_draw(bool may_wait) override;
  void show(const FrameUpdate& update) override;
  bool take_input() override;
  bool wait_for_input(int milliseconds) override;
  void rest(int milliseconds) override;
  void on_empty_poll() override;
  // Through the speaker, the window kept alive meanwhile; a sound the device
  // gave up on is waited out in silence.
  bool play_sound(double hz, double seconds) override;
  void give_back() override;
  int start_program(const std::string& name) override;

  // Whether the window can be seen: not hidden, not minimised.
  bool shown() const;
  // Sends the changed cells to the window, scaled to fit (the whole window
  // when it was resized or uncovered); not while it is hidden.
  void show_picture();
  // The next event that has arrived, without waiting; false when none.
  bool next_event(SDL_Event& event);
  // Ends the window's wait, from any thread.
  void wake_window();
  // Ends the game with one line saying that the display went away.
  [[noreturn]] void display_lost(const std::string& display);
  // Handles events until the deadline (every waiting one, at least), or
  // until finished says so.
  void pump(Clock::time_point deadline, const std::function<bool()>& finished);
  // One event: a key, the close button, the window shown, hidden or resized.
  void handle(const SDL_Event& event);
  // F11 or Alt+Enter: full screen from a window, or back to the window as
  // it was (maximised stays maximised), from the window's state as it is.
  void toggle_full_screen();
  // Ends the game on a signal that asked for it.
  void check_signals();
  [[noreturn]] void end_program(int status);
  void close_window();
  // A thread that turns a caught signal into an event, so that the
  // window's wait ends on it.
  void start_signal_watch();
  void stop_signal_watch();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  // The game's own window on Wayland, where SDL's window is not used.
  std::unique_ptr<WaylandWindow> wayland_;
  // How the picture goes to the window's pixels.
  std::unique_ptr<WindowOutput> output_;
  // The environment variables set for SDL, to be unset.
  std::vector<std::string> set_for_sdl_;
  // The picture of the frames, made once the font is loaded.
  std::optional<PicturePresenter> drawing_;
  StderrLog library_log_{default_stderr_log_path()};
  std::optional<Speaker> speaker_;
  KeyTranslator translator_;
  std::optional<StopSignals> stop_signals_;
  std::thread signal_watch_;

  bool visible_ = true;
  bool maximised_before_full_screen_ = false;
  bool redraw_ = true;
};
