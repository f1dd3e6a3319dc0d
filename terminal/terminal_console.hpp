#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/random_source.hpp"
#include "console/stop_signals.hpp"
#include "console/text_screen.hpp"
#include "sound/speaker.hpp"
#include "sound/stderr_log.hpp"
#include "terminal/key_decoder.hpp"

// The Console on a real terminal, through ncursesw. The 40 x 25 screen is
// drawn centred; only cells that changed since the last frame are written,
// and nothing at all while the program waits for a key. A terminal too small
// for the screen pauses the program behind a request to enlarge it.
//
// Without a usable terminal the constructor says so on stderr and ends the
// program with status 1. Ctrl-C, SIGTERM, SIGHUP and SIGQUIT restore the
// terminal and end it with status 128 + the signal. While the game holds the
// terminal, stderr goes to a log (default_stderr_log_path()), so that what
// the audio libraries print never lands on the screen.
class TerminalConsole final : public Console, private FrameClient {
 public:
  // Muted, the game makes no sound at all: the audio device is never opened
  // and the terminal bell never rung, while beeps and tones take their time.
  explicit TerminalConsole(bool mute = false);
  ~TerminalConsole() override;

  // Returns at once when a key is waiting; otherwise rests on the input a
  // moment, longer the longer the screen has stood still (up to about a
  // second), since a key, a signal or a resize ends the rest at once.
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

 private:
  using Clock = std::chrono::steady_clock;

  void show_frame() override;
  // Writes what changed since the last frame; pauses first while the
  // terminal is too small (unless may_pause is false).
  void present(bool may_pause = true);
  void draw_cells();
  void place_cursor();
  bool too_small() const;
  void show_size_request();
  void wait_while_too_small();
  void redraw_all();

  // Reads every input event already waiting and decodes it into keys.
  void collect_input();
  // Waits up to milliseconds for input (or a signal or a resize); false if
  // none came.
  bool wait_for_input(int milliseconds);
  // Whether the terminal's size differs from the one the terminal library
  // knows: its resize report is still to be read.
  bool resize_waiting() const;
  // Waits milliseconds without reading input, waking only for a signal.
  void rest(int milliseconds);
  void check_signals();
  [[noreturn]] void terminal_gone();
  void restore_terminal();
  int colour_pair(int fg, int bg);
  unsigned attributes(int fg, int bg) const;

  // Declared before the speaker, which may print into it until it is gone.
  StderrLog library_log_;
  // Caught once the terminal is taken; let go when it is given back.
  std::optional<StopSignals> stop_signals_;
  // Empty when muted.
  std::optional<Speaker> speaker_;
  RandomSource random_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;

  bool active_ = false;
  int input_fd_ = 0;
  int colour_tier_ = 0;  // 256, 16, 8 or 0 colours
  std::array<std::array<int, 16>, 16> pairs_{};
  int next_pair_ = 1;
  std::array<bool, 256> use_ascii_{};
  std::array<std::array<Cell, screen_columns>, screen_rows> shown_{};
  bool shown_valid_ = false;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  int cursor_state_ = -1;  // what curs_set last set
  bool block_cursor_sent_ = false;
  bool block_cursor_due_ = false;  // the cursor was just shown: give it its shape
  // Ss with 1, a blinking block; or, without Ss, the terminal's own block (cvvis).
  std::string block_cursor_;
  // The shape the user had: Ss with 0 (the terminal's default), or cnorm.
  std::string normal_cursor_;
  Clock::time_point last_bell_{};
  bool input_left_ = false;                           // the last read stopped at its bound
  std::uint64_t polled_version_ = ~std::uint64_t{0};  // the screen at the last poll
  Clock::time_point still_since_{};                   // the last change of the screen, or input
  std::map<int, int> terminal_pairs_;                 // terminal fg * 256 + bg -> pair
};
