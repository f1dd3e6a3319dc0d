#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "console/console_core.hpp"
#include "console/stderr_log.hpp"
#include "console/stop_signals.hpp"
#include "console/text_screen.hpp"
#include "sound/speaker.hpp"
#include "terminal/key_decoder.hpp"

// The Console on a real terminal, through ncursesw. The 40 x 25 screen is
// drawn centred; only cells that changed since the last frame are written,
// and nothing at all while the program waits for a key. A terminal too small
// for the screen pauses the program behind a request to enlarge it.
//
// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT restore the terminal and end the game
// with status 128 + the signal. While the game holds the terminal, stderr
// goes to a log (default_stderr_log_path()), so that what the audio
// libraries print never lands on the screen.
class TerminalConsole final : public ConsoleCore {
 public:
  // Takes the terminal, or says in reason why it cannot (not a terminal, an
  // unknown TERM) and returns nothing. Muted, the game makes no sound at
  // all: the audio device is never opened and the terminal bell never rung,
  // while beeps and tones take their time.
  static std::unique_ptr<TerminalConsole> open(bool mute, std::string& reason);
  ~TerminalConsole() override;

 private:
  using Clock = std::chrono::steady_clock;

  explicit TerminalConsole(bool mute);

  // The steps of opening, in order; each false (with reason) when the
  // terminal cannot be used.
  // Starts the terminal library on the terminal TERM names.
  bool take_terminal(std::string& reason);
  // From here on stderr goes to the log, where the audio libraries write.
  void start_sound();
  // The speaker, made when the first sound is due, so that its module and
  // the audio libraries load only then; null when muted.
  Speaker* speaker();
  // Keys as a PC has them: no echo, no line editing, no flow control.
  void set_input_modes();
  // The PC colours in what the terminal has: 256, 16, 8 or none.
  void choose_colors();
  // The characters the terminal can draw, and plain stand-ins for the rest.
  void choose_glyphs();
  // The block cursor the game shows, and the user's own shape for the end.
  void find_cursor_shapes();
  // Asks the terminal which cursor style it shows (DECRQSS), so that exactly
  // that one is given back; waits a few tens of milliseconds at most.
  void ask_cursor_style();
  // What a crash writes to give the terminal back, and the handlers that do it.
  void arm_crash_restore();

  bool ready_to_draw(bool may_wait) override;
  void show(const FrameUpdate& update) override;
  bool take_input() override;
  bool wait_for_input(int milliseconds) override;
  void rest(int milliseconds) override;
  void play_beep() override;
  void play_tone(int hz, double seconds) override;
  void give_back() override;

  // Moves the terminal's cursor to the screen's and shows or hides it.
  void place_cursor(const CursorSpot& cursor);
  // Adds the shortest move of the terminal's cursor to row and col (from 0).
  void move_to(int row, int col);
  // Adds a character of the screen as the terminal shows it.
  void add_glyph(std::uint8_t ch);
  // Adds one cell (row and column from 1) of the next frame, moving there first.
  void write_cell(const ScreenCells& next, int row, int col);
  // Scrolls the rows that scroll up one on the terminal itself (the main
  // menu rises so); false where the terminal cannot.
  bool scroll_rows();
  bool too_small() const;
  // The request to enlarge the terminal, centred in what there is.
  void show_size_request();
  // Shows the request until the terminal is large enough, then redraws.
  void wait_while_too_small();
  // Clears the terminal and draws every cell afresh at the next frame.
  void redraw_all();
  // Whether the terminal's size differs from the one the terminal library
  // knows: its resize report is still to be read.
  bool resize_waiting() const;
  // Ends the game on a signal that asked for it, once the terminal is back.
  void check_signals();
  // The terminal went away: give back what can be, and end.
  [[noreturn]] void terminal_gone();
  void restore_terminal();
  // Clears the screen in the terminal's own colours, before it is given back.
  void clear_what_was_drawn();
  // The colour pair of the terminal's for the PC colours fg on bg.
  int color_pair(int fg, int bg);
  // Bold or reverse, where the terminal's colours need them.
  unsigned attributes(int fg, int bg) const;

  bool mute_ = false;
  // Declared before the speaker, which may print into it until it is gone.
  StderrLog library_log_;
  // Caught once the terminal is taken; let go when it is given back.
  std::optional<StopSignals> stop_signals_;
  // Empty until the first sound, when muted, and where no speaker can sound
  // (the bell stands in).
  std::optional<Speaker> speaker_;
  // Why the speaker module could not be loaded, said once the terminal is back.
  std::string sound_trouble_;
  KeyDecoder decoder_;

  bool active_ = false;
  int input_fd_ = 0;
  int color_tier_ = 0;  // direct (0x1000000), 256, 16, 8 or 0 colours
  std::array<std::array<int, 16>, 16> pairs_{};
  int next_pair_ = 1;
  std::array<bool, 256> use_ascii_{};
  int top_ = 0;            // where the screen's first row is drawn
  int left_ = 0;           // and its first column
  int cursor_state_ = -1;  // what curs_set last set
  bool block_cursor_sent_ = false;
  // Ss with 1, a blinking block; or, without Ss, the terminal's own block (cvvis).
  std::string block_cursor_;
  // The shape the user had: Ss with 0 (the terminal's default), or cnorm.
  std::string normal_cursor_;
  std::string hide_cursor_;  // civis
  std::string show_cursor_;  // cnorm
  // Whether cnorm sets the usual shape, so that the block follows it each time.
  bool show_resets_shape_ = false;
  std::string move_right_;  // cuf1
  // The moves, their padding left out: the frame goes out as bytes.
  std::string move_to_column_;  // hpa
  std::string move_to_cell_;    // cup
  // The frame being built, written in one piece, and where the terminal's
  // cursor stands after it (row and column from 0; -1: not known).
  std::string frame_;
  int at_row_ = -1;
  int at_col_ = -1;
  std::string scroll_region_;   // csr
  std::string scroll_forward_;  // ind
  // The PC colours of the last cell written, which the terminal still has.
  bool colors_known_ = false;
  int last_fg_ = 0;
  int last_bg_ = 0;
  // The cleared screen is still to be sent, before the next frame's cells.
  bool clear_due_ = false;
  Clock::time_point last_bell_{};
  bool input_left_ = false;                     // the last read stopped at its bound
  std::map<std::int64_t, int> terminal_pairs_;  // terminal fg * 2^24 + bg -> pair
};
