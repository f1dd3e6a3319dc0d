#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// What the screen tells the outside world. A terminal console shows a frame
// when a cell that changed since the last frame is about to change again, so
// every state the screen passes through can be seen.
class FrameClient {
 public:
  virtual void show_frame() = 0;

 protected:
  ~FrameClient() = default;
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

  // Frames: cells written since the last frame are marked; a client is told
  // to show the frame before such a cell is written again.
  void set_frame_client(FrameClient* client) { client_ = client; }
  void mark_shown();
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
  FrameClient* client_ = nullptr;
  std::uint64_t version_ = 0;
};
