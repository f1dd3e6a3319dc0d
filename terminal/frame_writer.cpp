#include "terminal/frame_writer.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "terminal/direct_color.hpp"

namespace {

constexpr int needed_columns = 40;
constexpr int needed_rows = 24;
// The rows that scroll (row 25 never does).
constexpr int scrolling_rows = 24;
// Unchanged cells up to this many between two changed ones on a row are
// written again rather than moved over: a move costs three bytes or more.
constexpr int cells_rewritten_over = 2;
// DECSCUSR 1: the PC's blinking block.
constexpr int blinking_block = 1;

// The whole screen in reverse video, and back (DECSCNM).
constexpr const char* screen_reversed = "\x1b[?5h";
constexpr const char* screen_normal = "\x1b[?5l";

// The PC palette in the fixed part of the 256-colour table, so that brown is
// brown whatever the user's theme.
constexpr std::array<int, 16> palette_256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                             240, 63, 83, 87, 203, 207, 227, 231};

// The PC numbers its colours blue-green-red, ANSI red-green-blue.
int ansi_color(int pc) { return (pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Whether showing the cursor with cnorm also sets its shape or its blink
// (a cursor style, the blink mode, the Linux console's cursor size), so that
// the block must be given again after it.
bool resets_cursor_shape(const std::string& cnorm) {
  return cnorm.find(" q") != std::string::npos || cnorm.find("[?12") != std::string::npos ||
         (cnorm.find("[?") != std::string::npos && !cnorm.empty() && cnorm.back() == 'c');
}

}  // namespace

FrameWriter::FrameWriter(TerminalCaps caps, const std::array<bool, 256>& ascii)
    : caps_(std::move(caps)), tier_(color_tier(caps_)), ascii_(ascii) {
  show_resets_shape_ = resets_cursor_shape(caps_.cnorm);
  if (!caps_.ss.empty()) {
    block_cursor_ = with_numbers(caps_.ss, blinking_block);
    own_cursor_ = with_numbers(caps_.ss, 0);
  } else if (!caps_.cvvis.empty()) {
    // No shapes to choose from, but a cursor that stands out (the Linux
    // console's block), which cnorm turns back into the usual one.
    block_cursor_ = caps_.cvvis;
    own_cursor_ = caps_.cnorm;
  }
}

void FrameWriter::set_own_cursor_style(int style) {
  if (!caps_.ss.empty()) own_cursor_ = with_numbers(caps_.ss, style);
}

void FrameWriter::set_cursor_color(std::string set, std::string restore) {
  set_cursor_color_ = std::move(set);
  restore_cursor_color_ = std::move(restore);
}

bool FrameWriter::can_reverse_screen() const {
  return caps_.flash == std::string(screen_reversed) + screen_normal;
}

void FrameWriter::reverse_screen() { reverse_screen_ = can_reverse_screen(); }

void FrameWriter::resize(int lines, int columns) {
  state_.lines = lines;
  state_.columns = columns;
  state_.row = -1;
  state_.column = -1;
}

bool FrameWriter::fits() const {
  return state_.columns >= needed_columns && state_.lines >= needed_rows;
}

int FrameWriter::top() const {
  return state_.lines >= screen_rows ? (state_.lines - screen_rows) / 2 : 0;
}

int FrameWriter::left() const { return (state_.columns - screen_columns) / 2; }

void FrameWriter::forget() {
  const int lines = state_.lines;
  const int columns = state_.columns;
  state_ = TerminalState{};
  resize(lines, columns);
}

void FrameWriter::enter(std::string& out) {
  out += caps_.smcup;
  out += caps_.smkx;
  out += caps_.civis;
  out += set_cursor_color_;
  if (reverse_screen_) out += screen_reversed;
  state_.cursor_shown = 0;
  state_.block_sent = false;
  state_.row = -1;
  state_.column = -1;
}

std::string FrameWriter::leave() const {
  std::string out = caps_.sgr0.empty() ? caps_.op : caps_.sgr0;
  // A terminal without an alternate screen would keep the game's block under
  // the prompt; with one, this clears only the screen that goes anyway.
  out += caps_.clear;
  out += caps_.cnorm;
  out += caps_.rmkx;
  out += caps_.rmcup;
  // After the normal screen is back: a terminal that keeps a cursor shape
  // for each screen gets the user's on the user's screen.
  if (own_cursor_ != caps_.cnorm) out += own_cursor_;
  out += restore_cursor_color_;
  if (reverse_screen_) out += screen_normal;
  return out;
}

void FrameWriter::bell(std::string& out) const { out += caps_.bel; }

void FrameWriter::clear(std::string& out) {
  // The margins are cleared in the terminal's own colours, once.
  if (!caps_.sgr0.empty()) {
    out += caps_.sgr0;
    state_.colors_known = true;
    state_.own_colors = true;
    state_.bold = false;
    state_.reverse = false;
  } else {
    own_colors(out);
  }
  out += caps_.clear;
  state_.row = 0;
  state_.column = 0;
}

void FrameWriter::size_request(std::string& out) {
  const std::string lines[] = {
      "Please make",
      "the terminal",
      "at least " + std::to_string(needed_columns) + " x " + std::to_string(needed_rows) + ";",
      "it is now " + std::to_string(state_.columns) + " x " + std::to_string(state_.lines) + ".",
  };
  const int count = static_cast<int>(std::size(lines));
  if (state_.cursor_shown != 0) out += caps_.civis;
  state_.cursor_shown = 0;
  clear(out);
  const int first = std::max(0, (state_.lines - count) / 2);
  for (int i = 0; i < count && first + i < state_.lines; ++i) {
    const int length = static_cast<int>(lines[i].size());
    const int shown = std::min(length, state_.columns);
    move_to(first + i, std::max(0, (state_.columns - length) / 2), out);
    out.append(lines[i], 0, static_cast<std::size_t>(shown));
    state_.row = -1;
  }
}

void FrameWriter::move_to(int row, int column, std::string& out) {
  if (row == state_.row && column == state_.column) return;
  if (row == state_.row && column == state_.column + 1 && !caps_.cuf1.empty()) {
    out += caps_.cuf1;
  } else if (row == state_.row && state_.column >= 0 && !caps_.hpa.empty()) {
    out += with_numbers(caps_.hpa, column);
  } else {
    out += with_numbers(caps_.cup, row, column);
  }
  state_.row = row;
  state_.column = column;
}

void FrameWriter::own_colors(std::string& out) {
  if (state_.colors_known && state_.own_colors) return;
  // op keeps bold and reverse; where they are on, only sgr0 ends them.
  if (!caps_.op.empty() && state_.colors_known && !state_.bold && !state_.reverse) {
    out += caps_.op;
  } else {
    out += caps_.sgr0;
    state_.bold = false;
    state_.reverse = false;
  }
  state_.colors_known = true;
  state_.own_colors = true;
}

void FrameWriter::set_colors(int fg, int bg, std::string& out) {
  bool want_bold = false;
  bool want_reverse = false;
  int term_fg = 0;
  int term_bg = 0;
  switch (tier_) {
    case ColorTier::direct:
      term_fg = static_cast<int>(pc_rgb(fg));
      term_bg = static_cast<int>(pc_rgb(bg));
      break;
    case ColorTier::table256:
      term_fg = palette_256[static_cast<std::size_t>(fg & 15)];
      term_bg = palette_256[static_cast<std::size_t>(bg & 15)];
      break;
    case ColorTier::sixteen:
      term_fg = ansi_color(fg);
      term_bg = ansi_color(bg);
      break;
    case ColorTier::eight:
      // The dark colour, made bright by bold for a foreground.
      term_fg = ansi_color(fg) & 7;
      term_bg = ansi_color(bg) & 7;
      want_bold = fg >= 8;
      break;
    case ColorTier::none:
      // A coloured background shows as reverse video.
      want_bold = fg >= 8;
      want_reverse = bg != 0;
      break;
  }
  if (want_bold && caps_.bold.empty()) want_bold = false;
  if (want_reverse && caps_.rev.empty()) want_reverse = false;
  // Only sgr0 turns bold or reverse off, and it takes the colours with it.
  if (!state_.colors_known || (state_.bold && !want_bold) || (state_.reverse && !want_reverse)) {
    out += caps_.sgr0;
    state_.colors_known = true;
    state_.own_colors = true;
    state_.bold = false;
    state_.reverse = false;
  }
  if (want_bold && !state_.bold) out += caps_.bold;
  if (want_reverse && !state_.reverse) out += caps_.rev;
  state_.bold = want_bold;
  state_.reverse = want_reverse;
  if (tier_ == ColorTier::none) return;
  if (state_.own_colors || state_.fg != fg) out += with_numbers(caps_.setaf, term_fg);
  if (state_.own_colors || state_.bg != bg) out += with_numbers(caps_.setab, term_bg);
  state_.own_colors = false;
  state_.fg = fg;
  state_.bg = bg;
}

void FrameWriter::add_glyph(std::uint8_t ch, std::string& out) const {
  if (ascii_[ch]) {
    out.push_back(cp437_to_ascii(ch));
  } else {
    append_utf8(out, cp437_to_unicode(ch));
  }
}

void FrameWriter::write_cell(const ScreenCells& next, int row, int col, std::string& out) {
  const auto cell_at = [&next](int r, int c) -> const Cell& {
    return next[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  };
  const Cell& cell = cell_at(row, col);
  const int y = top() + row - 1;
  const int x = left() + col - 1;
  // A cell or two left alone just before this one: writing them again in
  // the colours the terminal has is shorter than moving over them.
  if (y == state_.row && x > state_.column && x - state_.column <= cells_rewritten_over) {
    for (int c = col - (x - state_.column); c < col; ++c) {
      const Cell& between = cell_at(row, c);
      if (!state_.colors_known || state_.own_colors || between.fg != state_.fg ||
          between.bg != state_.bg) {
        break;
      }
      add_glyph(between.ch, out);
      ++state_.column;
    }
  }
  move_to(y, x, out);
  set_colors(cell.fg, cell.bg, out);
  add_glyph(cell.ch, out);
  // At the terminal's last column the cursor waits to wrap: its place is
  // not known until it is moved.
  if (state_.column + 1 < state_.columns) {
    ++state_.column;
  } else {
    state_.row = -1;
    state_.column = -1;
  }
}

bool FrameWriter::scroll_rows(std::string& out) {
  if (caps_.csr.empty() || caps_.ind.empty() || state_.lines < scrolling_rows) return false;
  // The terminal's own colours first: a terminal that fills what scrolls in
  // with the current background would colour the margins.
  own_colors(out);
  const int first = top();
  const int last = first + scrolling_rows - 1;
  out += with_numbers(caps_.csr, first, last);
  out += with_numbers(caps_.cup, last, 0);
  out += caps_.ind;
  out += with_numbers(caps_.csr, 0, state_.lines - 1);
  // Setting the region homes the cursor on some terminals, not on others.
  state_.row = -1;
  state_.column = -1;
  return true;
}

void FrameWriter::place_cursor(const CursorSpot& cursor, std::string& out) {
  const bool visible = cursor.visible && top() + cursor.row <= state_.lines;
  if (visible) move_to(top() + cursor.row - 1, left() + cursor.column - 1, out);
  const int shown = visible ? 1 : 0;
  if (shown == state_.cursor_shown) return;
  state_.cursor_shown = shown;
  if (!visible) {
    out += caps_.civis;
    return;
  }
  out += caps_.cnorm;
  // The block, the first time, and again wherever showing the cursor set
  // the terminal's usual shape.
  if (!block_cursor_.empty() && (!state_.block_sent || show_resets_shape_)) {
    out += block_cursor_;
    state_.block_sent = true;
  }
}

void FrameWriter::frame(const FrameUpdate& update, std::string& out) {
  const FrameChange& change = update.change;
  if (!change.any()) return;
  // Hidden before the frame's cells, so that it is not seen running over them.
  if (!change.cursor.visible && state_.cursor_shown != 0) {
    out += caps_.civis;
    state_.cursor_shown = 0;
  }
  if (change.whole) clear(out);
  const CellMask& cells = change.scrolled && scroll_rows(out) ? change.after_scroll : change.cells;
  // With 24 lines the last row, which the game never writes on, is left out.
  const int rows = std::min(screen_rows, state_.lines - top());
  for (int r = 1; r <= rows; ++r) {
    const std::uint64_t row = cells[static_cast<std::size_t>(r - 1)];
    for (int c = 1; c <= screen_columns; ++c) {
      if (((row >> (c - 1)) & 1U) != 0) write_cell(update.next, r, c, out);
    }
  }
  place_cursor(change.cursor, out);
}
