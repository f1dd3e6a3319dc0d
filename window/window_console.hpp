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
struct SDL_Surface;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
class WaylandPresenter;

// The Console in a window, through SDL2's video: the 40 x 25 screen as the
// PC's 360 x 400 picture, shown at 4:3 with every pixel sharp and black bars
// around it. Only the cells that changed are scaled and sent to the window,
// and nothing while the program waits with the screen unchanged; a
// minimised window is not drawn at all. F11 and Alt+Enter toggle full screen.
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
  // Starts SDL's video on a display that shows the window: the driver the
  // player named in SDL_VIDEODRIVER, else X where DISPLAY is set, then
  // Wayland; false (with reason: what was tried and why it failed) when
  // there is none.
  bool start_video(std::string& reason);
  // Sets an environment variable that SDL or a library under it reads as
  // the video starts, where the player has not set it, to be unset once it
  // has been read.
  void set_for_sdl(const std::string& name, const std::string& value);
  // Finds how the window is drawn: into its own framebuffer (X), else
  // through a renderer (Wayland); false (with reason) when neither works.
  bool open_drawing(std::string& reason);

  bool ready_to_draw(bool may_wait) override;
  void show(const FrameUpdate& update) override;
  bool take_input() override;
  bool wait_for_input(int milliseconds) override;
  void rest(int milliseconds) override;
  void on_empty_poll() override;
  void play_beep() override;
  void play_tone(int hz, double seconds) override;
  void give_back() override;
  int start_program(const std::string& name) override;

  // Whether the window can be seen: not hidden, not minimised.
  bool shown() const;
  // Sends the changed cells to the window, scaled to fit (the whole window
  // when it was resized or uncovered); not while it is hidden.
  void show_picture();
  // Makes the game's own framebuffer width x height pixels where it is not,
  // black, with the scaling for it; true when it was made afresh.
  bool fresh_frame(int width, int height);
  // The same on Wayland: the changed rectangles of the game's own
  // framebuffer go to the compositor in shared memory.
  void show_presented();
  // The same through the renderer: the changed rectangles of the game's
  // own framebuffer go up into the texture, which is shown when any did.
  void show_rendered();
  // Scales the picture's changed cells into the window's pixels and adds
  // the rectangles they cover to rects.
  void scale_changes(SDL_Surface* surface, std::vector<SDL_Rect>& rects);
  // Handles events until the deadline (every waiting one, at least), or
  // until finished says so.
  void pump(Clock::time_point deadline, const std::function<bool()>& finished);
  // One event: a key, the close button, the window shown, hidden or resized.
  void handle(const SDL_Event& event);
  // F11 or Alt+Enter: full screen from a window, or back to the window as
  // it was (maximised stays maximised), from the window's state as it is.
  void toggle_full_screen();
  // A sound of hz hertz for seconds, or silence as long without a speaker;
  // the window stays alive meanwhile.
  void sound(double hz, double seconds);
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
  // The window's pixels as last scaled into, and the scaling for its size.
  SDL_Surface* surface_ = nullptr;
  int surface_width_ = 0;
  int surface_height_ = 0;
  // Without a framebuffer of the window's own: the renderer, the game's
  // framebuffer and the texture it goes up into.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* frame_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<WaylandPresenter> presenter_;
  // The environment variables set for SDL, to be unset.
  std::vector<std::string> set_for_sdl_;
  PictureScaler scaler_;
  // Where the window's pixels are not of the picture's own format, a
  // scaled row goes through here on its way.
  std::vector<std::uint32_t> staging_;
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
