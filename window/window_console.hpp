#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/random_source.hpp"
#include "console/stop_signals.hpp"
#include "console/text_screen.hpp"
#include "sound/speaker.hpp"
#include "sound/stderr_log.hpp"
#include "picture/glyph_font.hpp"
#include "window/key_table.hpp"
#include "picture/renderer.hpp"

// Whether a window can be opened here: an X or Wayland display is named.
bool window_display_available();

struct WindowOptions {
  // No sound at all; beeps and tones still take their time.
  bool mute = false;
  // Starts the program a hand-over names, after the window is closed. By
  // default the program replaces this one (execvp from PATH); a stand-in
  // given here is called instead and hand_over then returns.
  std::function<void(const std::string& name)> start_program;
  // Called at every poll that finds no key waiting, so a test can type what
  // the screen shows it waiting for.
  std::function<void()> on_empty_poll;
};

// The Console in a window, through SDL2's video: the 40 x 25 screen as the
// PC's 360 x 400 picture, shown at 4:3 with every pixel sharp and black bars
// around it. Only the cells that changed are scaled and sent to the window,
// and nothing while the program waits with the screen unchanged; a
// minimised window is not drawn at all. F11 and Alt+Enter toggle full screen.
//
// When no window can be opened the constructor says why on stderr and ends
// the program with status 1. The window's close button ends the game at
// once with status 0; Ctrl-C, SIGTERM, SIGHUP and SIGQUIT end it with status
// 128 + the signal.
class WindowConsole final : public Console, private FrameClient {
 public:
  explicit WindowConsole(bool mute = false);
  explicit WindowConsole(WindowOptions options);
  ~WindowConsole() override;

  Key read_key() override;
  // Takes every key that has already arrived and drops it, without resting.
  void flush_keys() override;
  void beep() override;
  void tone(int hz, int ticks) override;
  void pause(int milliseconds) override;
  double random() override { return random_.next(); }
  void seed_random(unsigned seed) override { random_.seed(seed); }
  std::string time_of_day() override;
  void hand_over(const std::string& name) override;

  // The oldest key that has already arrived, or "" at once: never rests.
  Key take_arrived_key();
  // The picture as last drawn, cursor included.
  const Picture& picture() const { return picture_; }
  // What the window shows now, read back from its pixels (bars included).
  Picture window_pixels();

 private:
  using Clock = std::chrono::steady_clock;

  void open_window();
  void show_frame() override;
  // Draws what changed since the last frame and shows it.
  void present();
  // Renders changed cells (and the cursor) into the picture; false when
  // nothing changed.
  bool draw_changes();
  // Sends the changed cells to the window, scaled to fit (the whole window
  // when it was resized or uncovered); not while it is hidden.
  void show_picture();
  // Scales the picture's changed cells into the window's pixels and adds
  // the rectangles they cover to rects.
  void scale_changes(SDL_Surface* surface, std::vector<SDL_Rect>& rects);
  bool cursor_lit(Clock::time_point now) const;
  // Milliseconds until the blinking cursor next changes; -1 when hidden.
  int until_blink(Clock::time_point now) const;
  // Handles events until the deadline (every waiting one, at least), or
  // until finished says so.
  void pump(Clock::time_point deadline, const std::function<bool()>& finished);
  void handle(const SDL_Event& event);
  // The oldest key taken from the events so far, or "".
  Key pop_key();
  // Waits milliseconds, keys and the window kept alive meanwhile.
  void rest(int milliseconds);
  // A sound of hz hertz for seconds, or silence as long without a speaker.
  void sound(double hz, double seconds);
  void check_signals();
  [[noreturn]] void end_program(int status);
  void close_window();
  void start_signal_watch();
  void stop_signal_watch();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  // The window's pixels as last scaled into, and the scaling for its size.
  SDL_Surface* surface_ = nullptr;
  int surface_width_ = 0;
  int surface_height_ = 0;
  PictureScaler scaler_;
  // Where the window's pixels are not of the picture's own format, a
  // scaled row goes through here on its way.
  std::vector<std::uint32_t> staging_;
  GlyphFont font_;
  Picture picture_;
  StderrLog library_log_{default_stderr_log_path()};
  std::optional<Speaker> speaker_;
  RandomSource random_;
  KeyTranslator translator_;
  std::deque<Key> keys_;
  std::optional<StopSignals> stop_signals_;
  std::thread signal_watch_;

  std::array<std::array<Cell, screen_columns>, screen_rows> shown_{};
  bool shown_valid_ = false;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  // Where the cursor stands (row and column from 1; 0 when hidden), and the
  // cell where it was last drawn lit.
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_drawn_ = false;
  int drawn_row_ = 0;
  int drawn_col_ = 0;
  Clock::time_point blink_start_{};
  Clock::time_point last_change_{};
  // Of each row of cells, the first and last column changed since the
  // window's pixels were (first > last: none).
  std::array<std::pair<int, int>, screen_rows> dirty_{};
  bool visible_ = true;
  bool redraw_ = true;
};
