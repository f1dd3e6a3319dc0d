#include "console/text_screen.hpp"

#include <algorithm>
#include <cstddef>

namespace {

std::uint8_t pc_color(int value) { return static_cast<std::uint8_t>(value & 15); }

char hex_digit(int value) { return "0123456789ABCDEF"[value & 15]; }

// A row or column counted from 0 as an index of the grid's arrays.
constexpr std::size_t at(int n) { return static_cast<std::size_t>(n); }

// Frames held between two waits, more than any screen draws: the rising main
// menu holds one a row. Past this the last one held is kept up to date.
constexpr std::size_t max_held_frames = 64;

}  // namespace

TextScreen::TextScreen() { reset(); }

void TextScreen::reset() {
  fg_ = 7;
  bg_ = 0;
  cursor_visible_ = false;
  clear_screen();
}

void TextScreen::clear_screen() {
  Grid next;
  for (auto& row : next) row.fill(Cell{' ', fg_, bg_});
  commit(next, 1, screen_rows);
  move_cursor(1, 1);
}

void TextScreen::set_colors(int fg, int bg) {
  fg_ = pc_color(fg);
  bg_ = pc_color(bg);
}

void TextScreen::set_foreground(int fg) { fg_ = pc_color(fg); }

void TextScreen::move_cursor(int row, int col) {
  place_cursor(std::clamp(row, 1, screen_rows), std::clamp(col, 1, screen_columns));
}

void TextScreen::place_cursor(int row, int col) {
  if (row == cursor_row_ && col == cursor_col_) return;
  cursor_row_ = row;
  cursor_col_ = col;
  ++version_;
}

void TextScreen::move_to_row(int row) { move_cursor(row, cursor_col_); }

void TextScreen::move_to_column(int col) { move_cursor(cursor_row_, col); }

void TextScreen::show_cursor(bool on) {
  if (on == cursor_visible_) return;
  cursor_visible_ = on;
  ++version_;
}

void TextScreen::print_text(std::string_view text) {
  Grid next = cells_;
  auto& row = next[at(cursor_row_ - 1)];
  int col = cursor_col_;
  for (const char ch : text) {
    if (col > screen_columns) break;
    row[at(col - 1)] = Cell{static_cast<std::uint8_t>(ch), fg_, bg_};
    ++col;
  }
  // The cursor moves after the text is in place, so a frame shown before
  // the text still has the cursor where it was.
  commit(next, cursor_row_, cursor_row_);
  place_cursor(cursor_row_, col);
}

void TextScreen::new_line() {
  if (cursor_row_ == screen_rows - 1) {
    // From row 24, rows 1 to 24 move up by one and row 24 is refilled with
    // spaces in the current background; row 25 stays as it is.
    Grid next = cells_;
    for (int r = 0; r < screen_rows - 2; ++r) next[at(r)] = cells_[at(r + 1)];
    next[at(screen_rows - 2)].fill(Cell{' ', fg_, bg_});
    commit(next, 1, screen_rows - 1);
  }
  // Row 25 has no next row, and row 24 scrolled: both keep the cursor's row.
  place_cursor(cursor_row_ >= screen_rows - 1 ? cursor_row_ : cursor_row_ + 1, 1);
}

const Cell& TextScreen::cell(int row, int col) const {
  return cells_[at(std::clamp(row, 1, screen_rows) - 1)]
               [at(std::clamp(col, 1, screen_columns) - 1)];
}

std::string TextScreen::row_text(int row) const {
  std::string out;
  for (int c = 1; c <= screen_columns; ++c) out += static_cast<char>(cell(row, c).ch);
  return out;
}

std::string TextScreen::row_foreground(int row) const {
  std::string out;
  for (int c = 1; c <= screen_columns; ++c) out += hex_digit(cell(row, c).fg);
  return out;
}

std::string TextScreen::row_background(int row) const {
  std::string out;
  for (int c = 1; c <= screen_columns; ++c) out += hex_digit(cell(row, c).bg);
  return out;
}

ScreenFrame TextScreen::frame() const {
  return {cells_, cursor_row_, cursor_col_, cursor_visible_};
}

void TextScreen::mark_shown() {
  for (auto& row : changed_) row.fill(false);
}

std::vector<ScreenFrame> TextScreen::take_held_frames() {
  std::vector<ScreenFrame> frames;
  frames.swap(held_);
  return frames;
}

void TextScreen::commit(const Grid& next, int first, int last) {
  bool rewrite = false;
  bool change = false;
  for (std::size_t r = at(first - 1); r < at(last); ++r) {
    for (std::size_t c = 0; c < at(screen_columns); ++c) {
      if (cells_[r][c] == next[r][c]) continue;
      change = true;
      rewrite = rewrite || changed_[r][c];
    }
  }
  if (!change) return;
  // A cell about to change a second time: the screen as it stands is held
  // as a frame, so that the state in between is seen.
  if (rewrite) {
    if (held_.size() < max_held_frames) {
      held_.push_back(frame());
    } else {
      held_.back() = frame();
    }
    mark_shown();
  }
  for (std::size_t r = at(first - 1); r < at(last); ++r) {
    for (std::size_t c = 0; c < at(screen_columns); ++c) {
      if (cells_[r][c] == next[r][c]) continue;
      cells_[r][c] = next[r][c];
      changed_[r][c] = true;
    }
  }
  ++version_;
}
