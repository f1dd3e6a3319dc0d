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
#include "console/sound_way.hpp"
#include "console/stderr_log.hpp"
#include "console/stop_signals.hpp"
#include "console/text_screen.hpp"
#include "picture/glyph_font.hpp"
#include "picture/picture_presenter.hpp"
#include "picture/renderer.hpp"
#include "sound/speaker.hpp"
#include "window/key_table.hpp"
#include "window/window_module.hpp"
#include "window/x11_desktop.hpp"

struct SDL_Window;
class WaylandWindow;
class WindowOutput;

// The window's front end, in the window module, through SDL2's video on X
// and a window of its own on Wayland: the 40 x 25 screen as the PC's 360 x
// 400 picture, shown at 4:3 with every pixel sharp and black bars around
// it. Only the cells that changed are scaled and sent to the window, and
// nothing while the program waits with the screen unchanged; a minimised
// window is not drawn where the display says so. F11 and Alt+Enter toggle
// full screen.
//
// It tells the core it serves of the keys typed, and that the game must end:
// with status 0 for the close button, 128 + the signal for Ctrl-C, SIGTERM,
// SIGHUP, SIGQUIT and the other ending signals, 1 for the display gone
// (after its one line on the player's stderr). From then on it takes nothing
// more and its waits return at once, so that the core ends the game as soon
// as the call returns.
class WindowFront final : public WindowFrontEnd {
 public:
  // Opens the window for core, or says in reason why it cannot (no display,
  // no PC font) and returns nothing.
  static std::unique_ptr<WindowFront> open(bool mute, WindowCore& core, std::string& reason);
  ~WindowFront();
  WindowFront(const WindowFront&) = delete;
  WindowFront& operator=(const WindowFront&) = delete;

  // The picture as last drawn, cursor included.
  const PixelImage& picture() const { return drawing_->picture(); }
  // What the window shows now, read back from its pixels (bars included).
  PixelImage window_pixels();

  void destroy() noexcept override;
  bool ready_to_draw(bool may_wait) noexcept override;
  void show(const FrameUpdate& update) noexcept override;
  bool take_input() noexcept override;
  // Waits for a key, the cursor's next blink or the window shown again.
  bool wait_for_input(int milliseconds) noexcept override;
  void rest(int milliseconds) noexcept override;
  // Through the speaker, the window kept alive meanwhile; a sound the device
  // gave up on is waited out in silence.
  bool play_sound(double hz, double seconds) noexcept override;
  void give_back() noexcept override;

 private:
  using Clock = std::chrono::steady_clock;

  WindowFront(bool mute, WindowCore& core);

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

  // Whether the window can be seen: not hidden, not minimised.
  bool shown() const;
  // Sends the changed cells to the window, scaled to fit (the whole window
  // when it was resized or uncovered); not while it is hidden.
  void show_picture();
  // The next event that has arrived, without waiting; false when none.
  bool next_event(SDL_Event& event);
  // Ends the window's wait, from any thread.
  void wake_window();
  // Says in one line that the display went away, and ends the game.
  void display_lost(const std::string& display);
  // Handles events until the deadline (every waiting one, at least), or
  // until finished says so, or an end is due.
  void pump(Clock::time_point deadline, const std::function<bool()>& finished);
  // One event: a key, the close button, the window shown, hidden or resized.
  void handle(const SDL_Event& event);
  // F11 or Alt+Enter: full screen from a window, or back to the window as
  // it was (maximised stays maximised), from the window's state as it is.
  void toggle_full_screen();
  // Ends the game on a signal that asked for it.
  void check_signals();
  // Ends the game on a signal, or where the X display went away (Xlib
  // notes it in any call on the display, drawing included).
  void look_for_end();
  // Tells the core that the game ends with status; the first end counts.
  void end_game(int status);
  void close_window();
  // A thread that turns a caught signal into an event, so that the
  // window's wait ends on it.
  void start_signal_watch();
  void stop_signal_watch();

  bool mute_ = false;
  WindowCore& core_;
  // An end is due: nothing more is taken, and every wait returns at once.
  bool ending_ = false;
  // The keys handed to the core so far, to see one come during a wait.
  std::uint64_t keys_arrived_ = 0;
  SDL_Window* window_ = nullptr;
  X11DisplayLoss x11_loss_;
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
