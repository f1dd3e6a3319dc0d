#include "terminal/terminal_console.hpp"

#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "console/cp437.hpp"
#include "console/message_text.hpp"
#include "console/poll_rest.hpp"
#include "console/program_name.hpp"
#include "console/stop_signals.hpp"
#include "console/utf8.hpp"
#include "terminal/direct_color.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using namespace std::chrono_literals;

// A read takes at most this many characters, so that a flood cannot hold
// the program in it; what is left is read at the next poll.
constexpr int reads_per_take = 256;
// Keys typed at the size request are read and dropped, this many at a time.
constexpr int reads_per_size_check = 64;
// Unchanged cells up to this many between two changed ones on a row are
// written again rather than moved over: a move costs three bytes or more.
constexpr int cells_rewritten_over = 2;
// The rows that scroll (row 25 never does).
constexpr int scrolling_rows = 24;
// Two bells closer than this sound as one.
constexpr auto bell_gap = 150ms;
constexpr int escape_wait_ms = 25;
// DECRQSS for the cursor style, and how long the answer is waited for at
// start: a terminal that answers does so at once.
constexpr const char* cursor_style_question = "\x1bP$q q\x1b\\";
constexpr int cursor_style_wait_ms = 40;
constexpr int beep_ms = static_cast<int>(beep_seconds * 1000);
constexpr int needed_columns = 40;
constexpr int needed_rows = 24;
// The terminal's colour tiers: the 256-colour table, the 16 ANSI colours,
// the 8 dark ones.
constexpr int colors_256 = 256;
constexpr int colors_16 = 16;
constexpr int colors_8 = 8;
// A direct-colour terminal: a colour is its 24 bits of red, green and blue.
constexpr int colors_direct = 0x1000000;

// The PC palette in the fixed part of the 256-colour table, so that brown is
// brown whatever the user's theme.
constexpr std::array<short, 16> palette_256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                               240, 63, 83, 87, 203, 207, 227, 231};

// Where the terminal library's attribute output goes while a frame is
// built: the frame's own bytes, so that the frame goes out in one write.
std::string* frame_sink = nullptr;
int to_frame(int byte) {
  if (frame_sink != nullptr) frame_sink->push_back(static_cast<char>(byte));
  return byte;
}

// Whether showing the cursor with cnorm also sets its shape or its blink
// (a cursor style, the blink mode, the Linux console's cursor size), so that
// the block must be given again after it.
bool resets_cursor_shape(const std::string& cnorm) {
  return cnorm.find(" q") != std::string::npos || cnorm.find("[?12") != std::string::npos ||
         (cnorm.find("[?") != std::string::npos && !cnorm.empty() && cnorm.back() == 'c');
}

// The PC numbers its colours blue-green-red, ANSI red-green-blue.
int ansi_color(int pc) { return (pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// What a crashing program writes and sets to give the terminal back: the
// shell's tty modes, the bytes that end the full-screen mode and the user's
// own stderr. A signal handler can reach nothing else, so it lives here, once.
struct CrashRestore {
  int fd = -1;
  termios modes{};
  bool have_modes = false;
  int user_stderr = -1;
  char bytes[512] = {};
  std::size_t length = 0;
};
CrashRestore crash_restore;

// Set when the game comes back from Ctrl-Z: the terminal library then shows
// the screen as it knows it, blank, since the frames go out on their own,
// and the console draws them all again.
volatile std::sig_atomic_t resumed = 0;
void on_resume(int) { resumed = 1; }

void on_crash_signal(int sig) {
  if (crash_restore.length > 0 &&
      write(crash_restore.fd, crash_restore.bytes, crash_restore.length) < 0) {
  }
  if (crash_restore.have_modes) tcsetattr(crash_restore.fd, TCSANOW, &crash_restore.modes);
  if (crash_restore.user_stderr >= 0) dup2(crash_restore.user_stderr, STDERR_FILENO);
  std::raise(sig);
}

// Whether tigetstr found a string capability.
bool is_capability(const char* value) {
  return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// A terminfo string as the database has it, "" where there is none.
std::string capability_raw(const char* name) {
  const char* value = tigetstr(name);
  return is_capability(value) ? value : "";
}

// A terminfo string as bytes, with its padding ("$<5>") left out.
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (!is_capability(value)) return "";
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(bool mute, std::string& reason) {
  std::unique_ptr<TerminalConsole> con(new TerminalConsole(mute));
  if (!con->take_terminal(reason)) return nullptr;
  con->start_sound();
  con->set_input_modes();
  con->choose_colors();
  con->choose_glyphs();
  con->find_cursor_shapes();
  con->ask_cursor_style();
  con->arm_crash_restore();
  con->redraw_all();
  return con;
}

TerminalConsole::TerminalConsole(bool mute)
    : mute_(mute), library_log_(default_stderr_log_path()) {}

bool TerminalConsole::take_terminal(std::string& reason) {
  std::setlocale(LC_ALL, "");
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    reason = "this game needs a terminal, and standard input or output is not one";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    reason = "TERM is not set; set it to your terminal's type";
    return false;
  }
  input_fd_ = STDIN_FILENO;
  crash_restore.fd = STDOUT_FILENO;
  crash_restore.have_modes = tcgetattr(STDOUT_FILENO, &crash_restore.modes) == 0;

  // A terminal that says it takes direct colour gets the entry of its
  // family that uses it, where the database has one.
  SCREEN* terminal = nullptr;
  const char* colorterm = std::getenv("COLORTERM");
  for (const std::string& direct : direct_color_terms(term, colorterm ? colorterm : "")) {
    terminal = newterm(direct.c_str(), stdout, stdin);
    if (terminal != nullptr) break;
  }
  if (terminal == nullptr) terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) {
    reason =
        "unknown terminal type \"" + message_text(term) + "\"; set TERM to your terminal's type";
    return false;
  }
  set_term(terminal);
  if (capability("cup").empty()) {
    endwin();
    delscreen(terminal);
    reason = "the terminal type \"" + message_text(term) + "\" cannot place the cursor";
    return false;
  }
  active_ = true;
  return true;
}

void TerminalConsole::start_sound() {
  // Muted, or where no audio library is there to print, nothing needs the
  // log: it is not even opened.
  if (mute_ || !speaker_can_sound()) return;
  // From here to the end the game's own messages are done with; the audio
  // libraries may print at any moment while the device opens and closes.
  library_log_.start();
  crash_restore.user_stderr = library_log_.user_stderr();
}

Speaker* TerminalConsole::speaker() {
  if (mute_ || !speaker_can_sound()) return nullptr;
  if (!speaker_) {
    speaker_.emplace();
    sound_trouble_ = speaker_->trouble();
    // Said in the log now, and on the terminal once the game gives it back.
    if (!sound_trouble_.empty()) std::fprintf(stderr, "%s\n", sound_trouble_.c_str());
  }
  return &*speaker_;
}

void TerminalConsole::set_input_modes() {
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(escape_wait_ms);
  cbreak();
  noecho();
  // Enter is 13 and Ctrl-J is 10, as on a PC: neither the terminal nor the
  // library turns a carriage return into a line feed.
  nonl();
  // Ctrl-S and Ctrl-Q are keys like any other (they beep), not the
  // terminal's flow control, which would freeze the screen with no sign why.
  termios modes{};
  if (tcgetattr(input_fd_, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    tcsetattr(input_fd_, TCSANOW, &modes);
    def_prog_mode();
  }
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  curs_set(0);
  cursor_state_ = 0;
}

void TerminalConsole::choose_colors() {
  if (!has_colors()) return;
  // On a direct-colour terminal every colour is sent as red, green and
  // blue, black included, never as one of the theme's table colours.
  const bool rgb =
      tigetnum("colors") >= colors_direct &&
      use_color_strings(always_rgb(capability_raw("setaf")), always_rgb(capability_raw("setab")));
  start_color();
  use_default_colors();  // the margins keep the terminal's own colours
  color_tier_ = rgb && COLORS >= colors_direct ? colors_direct
                : COLORS >= colors_256         ? colors_256
                : COLORS >= colors_16          ? colors_16
                : COLORS >= colors_8           ? colors_8
                                               : 0;
}

void TerminalConsole::choose_glyphs() {
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  for (int code = 0; code < 256; ++code) {
    const auto wide = static_cast<wchar_t>(cp437_to_unicode(static_cast<std::uint8_t>(code)));
    use_ascii_[static_cast<std::size_t>(code)] = !utf8 || wcwidth(wide) != 1;
  }
}

void TerminalConsole::find_cursor_shapes() {
  // The shape goes back to the terminal's default (Ss with 0), the one the
  // user set; Se would leave a steady block on many terminals instead.
  const char* shape = tigetstr("Ss");
  if (is_capability(shape)) {
    const char* block = tiparm(shape, 1);
    if (block != nullptr) block_cursor_ = block;
    const char* own = tiparm(shape, 0);
    if (own != nullptr) normal_cursor_ = own;
  } else {
    // No shapes to choose from, but a cursor that stands out (the Linux
    // console's block), which cnorm turns back into the usual one.
    block_cursor_ = capability("cvvis");
    if (!block_cursor_.empty()) normal_cursor_ = capability("cnorm");
  }
  hide_cursor_ = capability("civis");
  show_cursor_ = capability("cnorm");
  show_resets_shape_ = resets_cursor_shape(show_cursor_);
  move_right_ = capability("cuf1");
  scroll_region_ = capability("csr");
  scroll_forward_ = capability("ind");
  move_to_column_ = capability("hpa");
  move_to_cell_ = capability("cup");
}

void TerminalConsole::ask_cursor_style() {
  // DECSCUSR 0 is the user's own shape on some terminals but a blinking
  // block on others (xterm): the terminal is asked what it shows now, and
  // given exactly that back at the end. Only a terminal with shapes is asked.
  if (!is_capability(tigetstr("Ss"))) return;
  write_all(STDOUT_FILENO, cursor_style_question);
  const auto start = Clock::now();
  for (int left = cursor_style_wait_ms; left > 0; left = cursor_style_wait_ms - elapsed_ms(start)) {
    if (!wait_for_input(left)) continue;
    // Keys typed this early are kept; the answer is never one of them.
    for (int n = 0; n < reads_per_take; ++n) {
      wint_t value = 0;
      const int result = wget_wch(stdscr, &value);
      if (result == ERR) break;
      if (result == KEY_CODE_YES && value != KEY_RESIZE) {
        decoder_.feed_key_code(static_cast<int>(value));
      } else if (result != KEY_CODE_YES) {
        decoder_.feed_char(static_cast<char32_t>(value));
      }
    }
    while (decoder_.has_key()) queue_key(decoder_.take_key());
    const std::optional<std::string> report = decoder_.take_setting_report();
    if (!report) continue;
    // A terminal that does not know the question says so: DECSCUSR 0 stays.
    const std::optional<int> style = cursor_style_in(*report);
    const char* own = style ? tiparm(tigetstr("Ss"), *style) : nullptr;
    if (own != nullptr) normal_cursor_ = own;
    return;
  }
}

void TerminalConsole::arm_crash_restore() {
  const std::string cnorm = capability("cnorm");
  const std::string restore = capability("sgr0") + capability("op") + capability("clear") + cnorm +
                              (normal_cursor_ != cnorm ? normal_cursor_ : "") + capability("rmkx") +
                              capability("rmcup");
  crash_restore.length = std::min(restore.size(), sizeof crash_restore.bytes);
  std::memcpy(crash_restore.bytes, restore.data(), crash_restore.length);

  stop_signals_.emplace(false);
  set_signal_handler(SIGCONT, on_resume);
  for (const int sig : crash_signals) {
    set_signal_handler(sig, on_crash_signal, SA_RESETHAND | SA_NODEFER);
  }
}

TerminalConsole::~TerminalConsole() {
  // The speaker goes first, so that what closing the device prints is logged.
  speaker_.reset();
  restore_terminal();
}

void TerminalConsole::give_back() { restore_terminal(); }

void TerminalConsole::restore_terminal() {
  if (!active_) return;
  active_ = false;
  crash_restore.length = 0;
  crash_restore.user_stderr = -1;
  // The frames moved the cursor behind the terminal library's back: it
  // learns where it is before it leaves.
  mvcur(-1, -1, LINES - 1, 0);
  clear_what_was_drawn();
  endwin();
  if (block_cursor_sent_) write_all(STDOUT_FILENO, normal_cursor_);
  if (stop_signals_) stop_signals_->release();
  for (const int sig : crash_signals) set_signal_handler(sig, SIG_DFL);
  set_signal_handler(SIGCONT, SIG_DFL);
  std::fflush(stdout);
  library_log_.stop();
  if (!sound_trouble_.empty()) {
    std::fprintf(stderr, "%s: no sound, the terminal bell stood in: %s\n", program_name,
                 sound_trouble_.c_str());
    sound_trouble_.clear();
  }
}

void TerminalConsole::clear_what_was_drawn() {
  // A terminal without an alternate screen (the Linux console, a VT100,
  // GNU screen with altscreen off) would keep the game's block under the
  // prompt: the screen is cleared in the terminal's own colours first. With
  // an alternate screen this clears only that one, which goes anyway.
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  wbkgdset(stdscr, ' ');
  werase(stdscr);
  clearok(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  wmove(stdscr, 0, 0);
  wrefresh(stdscr);
}

void TerminalConsole::check_signals() {
  const int sig = StopSignals::pending();
  if (sig == 0) return;
  restore_terminal();
  // A signal that ends the game ends it from wherever the game is.
  std::exit(128 + sig);
}

void TerminalConsole::terminal_gone() {
  restore_terminal();
  const int sig = StopSignals::pending();
  // Nothing can be read any more: no screen of the game can go on.
  std::exit(sig != 0 ? 128 + sig : 1);
}

bool TerminalConsole::too_small() const { return COLS < needed_columns || LINES < needed_rows; }

void TerminalConsole::redraw_all() {
  werase(stdscr);
  clearok(stdscr, TRUE);
  // Handed on to the next update, so that a read in between does not send
  // the cleared screen on its own.
  wnoutrefresh(stdscr);
  clear_due_ = true;
  redraw_all_cells();
}

void TerminalConsole::show_size_request() {
  const std::string lines[] = {
      "Please make",
      "the terminal",
      "at least " + std::to_string(needed_columns) + " x " + std::to_string(needed_rows) + ";",
      "it is now " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
  };
  const int count = static_cast<int>(std::size(lines));
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  werase(stdscr);
  clearok(stdscr, TRUE);
  const int first = std::max(0, (LINES - count) / 2);
  for (int i = 0; i < count && first + i < LINES; ++i) {
    const int length = static_cast<int>(lines[i].size());
    mvwaddnstr(stdscr, first + i, std::max(0, (COLS - length) / 2), lines[i].c_str(), COLS);
  }
  leaveok(stdscr, TRUE);
  if (cursor_state_ != 0) write_all(STDOUT_FILENO, hide_cursor_);
  cursor_state_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
  clear_due_ = false;
  at_row_ = -1;
  colors_known_ = false;
}

void TerminalConsole::wait_while_too_small() {
  show_size_request();
  while (too_small()) {
    // The terminal may shrink while a read is unfinished; the loop below
    // reads whatever is waiting, so the wait here is for new input and the
    // program rests instead of spinning.
    input_left_ = false;
    wait_for_input(-1);
    wint_t value = 0;
    int result = OK;
    // Keys typed at the request are not meant for a screen that cannot be seen.
    for (int n = 0; n < reads_per_size_check && (result = wget_wch(stdscr, &value)) != ERR; ++n) {
      if (result == KEY_CODE_YES && value == KEY_RESIZE && too_small()) show_size_request();
    }
  }
  redraw_all();
}

int TerminalConsole::color_pair(int fg, int bg) {
  int& pair = pairs_[static_cast<std::size_t>(fg)][static_cast<std::size_t>(bg)];
  if (pair != 0 || color_tier_ == 0) return pair;
  int term_fg = 0;
  int term_bg = 0;
  if (color_tier_ == colors_direct) {
    term_fg = static_cast<int>(pc_rgb(fg));
    term_bg = static_cast<int>(pc_rgb(bg));
  } else if (color_tier_ == colors_256) {
    term_fg = palette_256[static_cast<std::size_t>(fg)];
    term_bg = palette_256[static_cast<std::size_t>(bg)];
  } else if (color_tier_ == colors_16) {
    term_fg = ansi_color(fg);
    term_bg = ansi_color(bg);
  } else {
    // Eight colours: the dark colour, made bright by bold for a foreground.
    term_fg = ansi_color(fg) & 7;
    term_bg = ansi_color(bg) & 7;
  }
  const std::int64_t key = std::int64_t{term_fg} * colors_direct + term_bg;
  const auto found = terminal_pairs_.find(key);
  if (found != terminal_pairs_.end()) return pair = found->second;
  if (next_pair_ >= COLOR_PAIRS) return 0;
  init_extended_pair(next_pair_, term_fg, term_bg);
  terminal_pairs_[key] = next_pair_;
  return pair = next_pair_++;
}

unsigned TerminalConsole::attributes(int fg, int bg) const {
  if (color_tier_ == colors_8 && fg >= 8) return A_BOLD;
  if (color_tier_ == 0) {
    // No colours: a coloured background shows as reverse video.
    return (bg != 0 ? A_REVERSE : A_NORMAL) | (fg >= 8 ? A_BOLD : A_NORMAL);
  }
  return A_NORMAL;
}

bool TerminalConsole::ready_to_draw(bool may_wait) {
  check_signals();
  if (!active_) return false;
  if (too_small()) {
    if (!may_wait) return false;
    wait_while_too_small();
  }
  top_ = LINES >= screen_rows ? (LINES - screen_rows) / 2 : 0;
  left_ = (COLS - screen_columns) / 2;
  return true;
}

void TerminalConsole::write_cell(const ScreenCells& next, int row, int col) {
  const auto cell_at = [&next](int r, int c) -> const Cell& {
    return next[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  };
  const Cell& cell = cell_at(row, col);
  const int y = top_ + row - 1;
  const int x = left_ + col - 1;
  // A cell or two left alone just before this one: writing them again in
  // the colours the terminal has is shorter than moving over them.
  if (y == at_row_ && x > at_col_ && x - at_col_ <= cells_rewritten_over) {
    for (int c = col - (x - at_col_); c < col; ++c) {
      const Cell& between = cell_at(row, c);
      if (!colors_known_ || between.fg != last_fg_ || between.bg != last_bg_) break;
      add_glyph(between.ch);
      ++at_col_;
    }
  }
  move_to(y, x);
  // The terminal library sends only what differs from the colours the
  // terminal already has, which it keeps from frame to frame.
  int pair = color_pair(cell.fg, cell.bg);
  frame_sink = &frame_;
  // The pair goes in the attributes too, as the library keeps them, so that
  // colours the terminal has already are seen to be the same.
  const attr_t in_pair = pair < 256 ? static_cast<attr_t>(COLOR_PAIR(pair)) : 0;
  vid_puts(attributes(cell.fg, cell.bg) | in_pair, 0, &pair, to_frame);
  frame_sink = nullptr;
  colors_known_ = true;
  last_fg_ = cell.fg;
  last_bg_ = cell.bg;
  add_glyph(cell.ch);
  // At the terminal's last column the cursor waits to wrap: its place is
  // not known until it is moved.
  at_col_ = at_col_ + 1 < COLS ? at_col_ + 1 : -1;
  if (at_col_ < 0) at_row_ = -1;
}

bool TerminalConsole::scroll_rows() {
  const int rows = std::min(scrolling_rows, LINES);
  if (scroll_region_.empty() || scroll_forward_.empty() || rows < scrolling_rows) return false;
  // The terminal's own colours first: a terminal that fills what scrolls in
  // with the current background would colour the margins.
  int default_pair = 0;
  frame_sink = &frame_;
  vid_puts(A_NORMAL, 0, &default_pair, to_frame);
  frame_sink = nullptr;
  colors_known_ = false;
  // Each string is taken at once: the library keeps one buffer for them all.
  const char* region = tiparm(scroll_region_.c_str(), top_, top_ + rows - 1);
  if (region == nullptr) return false;
  frame_ += region;
  const char* bottom = tiparm(move_to_cell_.c_str(), top_ + rows - 1, 0);
  if (bottom != nullptr) frame_ += bottom;
  frame_ += scroll_forward_;
  const char* whole = tiparm(scroll_region_.c_str(), 0, LINES - 1);
  if (whole != nullptr) frame_ += whole;
  // Setting the region homes the cursor.
  at_row_ = -1;
  return true;
}

void TerminalConsole::add_glyph(std::uint8_t ch) {
  if (use_ascii_[ch]) {
    frame_.push_back(cp437_to_ascii(ch));
  } else {
    append_utf8(frame_, cp437_to_unicode(ch));
  }
}

void TerminalConsole::move_to(int row, int col) {
  if (row == at_row_ && col == at_col_) return;
  if (row == at_row_ && col == at_col_ + 1 && !move_right_.empty()) {
    frame_ += move_right_;
  } else {
    const char* move = row == at_row_ && !move_to_column_.empty()
                           ? tiparm(move_to_column_.c_str(), col)
                           : tiparm(move_to_cell_.c_str(), row, col);
    if (move != nullptr) frame_ += move;
  }
  at_row_ = row;
  at_col_ = col;
}

void TerminalConsole::place_cursor(const CursorSpot& cursor) {
  const bool visible = cursor.visible && cursor.row <= LINES;
  if (visible) move_to(top_ + cursor.row - 1, left_ + cursor.column - 1);
  const int state = visible ? 1 : 0;
  if (state == cursor_state_) return;
  cursor_state_ = state;
  if (!visible) {
    // Hidden before the frame's cells, so that it is not seen running over them.
    frame_.insert(0, hide_cursor_);
    return;
  }
  frame_ += show_cursor_;
  // The block, the first time, and again wherever showing the cursor set
  // the terminal's usual shape.
  if (!block_cursor_.empty() && (!block_cursor_sent_ || show_resets_shape_)) {
    frame_ += block_cursor_;
    block_cursor_sent_ = true;
  }
}

void TerminalConsole::show(const FrameUpdate& update) {
  const FrameChange& change = update.change;
  if (!change.any()) return;
  if (clear_due_) {
    // The cleared screen goes first: the terminal library sends it, and the
    // cursor is then where it left it.
    doupdate();
    clear_due_ = false;
    at_row_ = -1;
    colors_known_ = false;
  }
  const CellMask& cells = change.scrolled && scroll_rows() ? change.after_scroll : change.cells;
  // With 24 lines the last row, which the game never writes on, is left out.
  const int rows = std::min(screen_rows, LINES);
  for (int r = 1; r <= rows; ++r) {
    const std::uint64_t row = cells[static_cast<std::size_t>(r - 1)];
    for (int c = 1; c <= screen_columns; ++c) {
      if (((row >> (c - 1)) & 1U) != 0) write_cell(update.next, r, c);
    }
  }
  place_cursor(change.cursor);
  write_all(STDOUT_FILENO, frame_);
  frame_.clear();
}

bool TerminalConsole::resize_waiting() const {
  winsize size{};
  if (ioctl(input_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  return size.ws_row != LINES || size.ws_col != COLS;
}

bool TerminalConsole::wait_for_input(int milliseconds) {
  if (input_left_) return true;
  const int wake_fd = stop_signals_ ? stop_signals_->wake_fd() : -1;
  pollfd fds[2] = {{input_fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  // The resize signal is held back from the size check until the wait lets
  // it in, so that a resize either shows in the check or ends the wait.
  sigset_t resize_signal;
  sigset_t before;
  sigemptyset(&resize_signal);
  sigaddset(&resize_signal, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &resize_signal, &before);
  const bool resized = resize_waiting();
  const int wait_ms = resized ? 0 : milliseconds;
  const timespec limit = {wait_ms / 1000, (wait_ms % 1000) * 1000000L};
  const int ready = ppoll(fds, wake_fd >= 0 ? 2 : 1, wait_ms < 0 ? nullptr : &limit, &before);
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  const bool interrupted = resized || (ready < 0 && error == EINTR);
  check_signals();
  if (resumed != 0) {
    resumed = 0;
    // Back from Ctrl-Z: the cursor and its shape as they were, and every cell.
    cursor_state_ = -1;
    block_cursor_sent_ = false;
    at_row_ = -1;
    redraw_all();
    present();
  }
  // Interrupted: perhaps by a resize, which the terminal library reports as input.
  if (ready <= 0) return interrupted;
  if ((fds[1].revents & POLLIN) != 0) {
    char drain[16];
    while (read(wake_fd, drain, sizeof drain) > 0) {
    }
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) terminal_gone();
  if ((fds[0].revents & POLLIN) == 0) return false;
  // Readable with not one byte to read is the end of the input: the
  // terminal is gone. Bytes the terminal library cannot make a key of (a
  // broken character, say) are still bytes, and do not end the game.
  int waiting = 0;
  if (ioctl(input_fd_, FIONREAD, &waiting) == 0 && waiting == 0) terminal_gone();
  return true;
}

void TerminalConsole::rest(int milliseconds) {
  const auto start = Clock::now();
  const int wake_fd = stop_signals_ ? stop_signals_->wake_fd() : -1;
  pollfd fd = {wake_fd, POLLIN, 0};
  for (int left = milliseconds; left > 0; left = milliseconds - elapsed_ms(start)) {
    check_signals();
    ::poll(&fd, wake_fd >= 0 ? 1 : 0, left);
  }
  check_signals();
}

bool TerminalConsole::take_input() {
  check_signals();
  input_left_ = true;
  for (int n = 0; n < reads_per_take; ++n) {
    wint_t value = 0;
    const int result = wget_wch(stdscr, &value);
    if (result == ERR) {
      // Everything waiting has been read. The rest of a sequence may be a
      // moment behind its start: wait for it on the input itself, and when
      // it does not come, the part that came is one key.
      input_left_ = false;
      if (decoder_.inside_sequence() && wait_for_input(escape_wait_ms)) {
        input_left_ = true;
        continue;
      }
      decoder_.finish();
    } else {
      if (result == KEY_CODE_YES && value == KEY_RESIZE) {
        redraw_all();
        present();
      } else if (result == KEY_CODE_YES) {
        decoder_.feed_key_code(static_cast<int>(value));
      } else {
        decoder_.feed_char(static_cast<char32_t>(value));
      }
    }
    while (decoder_.has_key()) queue_key(decoder_.take_key());
    if (result == ERR) return false;
  }
  return input_left_;
}

void TerminalConsole::play_beep() {
  if (mute_) {
    rest(beep_ms);  // a silent beep, as long as a heard one
    return;
  }
  Speaker* speaker = this->speaker();
  if (speaker != nullptr && speaker->play(beep_hz, beep_seconds)) return;
  const auto since = Clock::now() - last_bell_;
  if (since < bell_gap) {
    rest(static_cast<int>(
             std::chrono::duration_cast<std::chrono::milliseconds>(bell_gap - since).count()) +
         1);
  }
  ::beep();
  last_bell_ = Clock::now();
}

void TerminalConsole::play_tone(int hz, double seconds) {
  Speaker* speaker = this->speaker();
  if (speaker == nullptr || !speaker->play(hz, seconds)) rest(static_cast<int>(seconds * 1000));
}
