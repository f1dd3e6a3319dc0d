#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The 25 x 40 cell grid of the PC text screen: characters (code page 437
// codes), colours, the cursor and the current colours. It is the whole truth
// of the screen; the consoles only show it.
//
// Rows and columns count from 1. Row 25 never scrolls. Text printed past
// column 40 is dropped: the cursor stops at column 41 (one past the edge) and
// nothing is written outside the grid; the next new line or move brings it
// back. Moves outside the grid are clamped to it.

constexpr int screen_rows = 25;
constexpr int screen_columns = 40;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenCells = std::array<std::array<Cell, screen_columns>, screen_rows>;

// One state the screen passed through: its cells and the cursor.
struct ScreenFrame {
  ScreenCells cells{};
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;
};

class TextScreen {
 public:
  TextScreen();

  void reset();
  void clear_screen();
  void set_colors(int fg, int bg);
  void set_foreground(int fg);
  void move_cursor(int row, int col);
  void move_to_row(int row);
  void move_to_column(int col);
  void show_cursor(bool on);
  void print_text(std::string_view text);
  void new_line();

  const Cell& cell(int row, int col) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // Row dumps for tests and pictures: the characters as bytes, and the
  // foreground and background colours as one hex digit per cell.
  std::string row_text(int row) const;
  std::string row_foreground(int row) const;
  std::string row_background(int row) const;

  const ScreenCells& cells() const { return cells_; }
  // The screen as it stands now, as a frame.
  ScreenFrame frame() const;

  // Frames: cells written since the last frame are marked. When such a cell
  // is about to be written again, the screen as it stands is held as a frame
  // of its own, so that a console can show every state the screen passed
  // through at its next wait; the oldest held frames are kept when too many
  // come between two waits.
  void mark_shown();
  // The frames held since the last call, oldest first.
  std::vector<ScreenFrame> take_held_frames();
  // Increases on every change of a cell, the cursor or its visibility; a
  // move to where the cursor already is changes nothing.
  std::uint64_t version() const { return version_; }

 private:
  using Grid = std::array<std::array<Cell, screen_columns>, screen_rows>;
  // Moves the cursor, counting it as a change only when it moves.
  void place_cursor(int row, int col);
  // Writes rows first..last of next into the grid as one change.
  void commit(const Grid& next, int first, int last);

  Grid cells_{};
  std::array<std::array<bool, screen_columns>, screen_rows> changed_{};
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  bool cursor_visible_ = false;
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  std::vector<ScreenFrame> held_;
  std::uint64_t version_ = 0;
};
