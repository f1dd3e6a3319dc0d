// The play board of each skill level, compared cell by cell with a screen
// built from the board's table of rows, columns and colours.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "tests/support/screen_text.hpp"

namespace {

// Runs draw_board on a headless console and checks the resulting screen against one painted here
// from plain numbers. For each level, expected_board turns a row of the layouts table into a
// Canvas, and the test compares text, foreground and background row by row. Rows and columns count
// from 1, and both ends of a Span belong to it, so {8, 33} is 26 columns wide. A second test
// checks the edges of the largest board with literal values, without using the table.
struct Span {
  int from, to;
};

// The fields of a guess row lie side by side and together cover the board: left_field, guess_area,
// right_field, clue_area, margin. On level 1 that is 8-11, 12-18, 19-23, 24-30 and 31-33, which
// fills board 8-33. A changed width has to move its neighbours too.
struct LevelLayout {
  int level;
  Span board;
  int title_row, top_bar_row, header_row;
  Span guess_label, results_label;
  int upper_spacer;
  Span guess_rows;
  int lower_spacer;
  Span label_block;
  int name_row, range_row, hint_row;
  Span left_field;
  int left_last_digit;
  Span guess_area, clue_area, margin;
  std::vector<int> guess_slots, clue_slots;
  char level_color;  // as a hex digit of the dumps
  const char* level_name;
  char last_letter;
};

// guess_rows holds one row per allowed guess, with a spacer directly above and below: level 1 has
// rows 8 to 15 for 8 guesses, between spacers 7 and 16.
const LevelLayout layouts[] = {
    {1,       {8, 33},      4,        5,        6,        {13, 17},     {24, 30},
     7,       {8, 15},      16,       {17, 20}, 18,       19,           21,
     {8, 11}, 10,           {12, 18}, {24, 30}, {31, 33}, {13, 15, 17}, {25, 27, 29},
     '9',     " ONE      ", 'J'},
    {2,
     {6, 35},
     3,
     4,
     5,
     {12, 16},
     {25, 31},
     6,
     {7, 16},
     17,
     {18, 21},
     19,
     20,
     22,
     {6, 9},
     8,
     {10, 18},
     {24, 32},
     {33, 35},
     {11, 13, 15, 17},
     {25, 27, 29, 31},
     'A',
     " TWO      ",
     'L'},
    {3,
     {4, 37},
     2,
     3,
     4,
     {11, 15},
     {26, 32},
     5,
     {6, 17},
     18,
     {19, 22},
     20,
     21,
     23,
     {4, 7},
     6,
     {8, 18},
     {24, 34},
     {35, 37},
     {9, 11, 13, 15, 17},
     {25, 27, 29, 31, 33},
     'B',
     " THREE    ",
     'N'},
    {4,
     {2, 39},
     1,
     2,
     3,
     {10, 14},
     {27, 33},
     4,
     {5, 18},
     19,
     {20, 23},
     21,
     22,
     24,
     {2, 5},
     4,
     {6, 18},
     {24, 36},
     {37, 39},
     {7, 9, 11, 13, 15, 17},
     {25, 27, 29, 31, 33, 35},
     'C',
     " FOUR     ",
     'P'},
};

// The same on every level.
constexpr Span right_field{19, 23};
constexpr int right_last_digit = 22;
// The title and the hint line are both 26 characters long, so from here they reach column 33 on
// every level, even where the board is wider.
constexpr int banner_column = 8;

// An expected screen: text and the colour dumps, one string per row.
struct Canvas {
  // 26 entries let the row number serve as the index; entry 0 stays empty.
  std::array<std::string, 26> text, fg, bg;
  Canvas() {
    for (int r = 1; r <= 25; ++r) {
      text[r] = std::string(40, ' ');
      fg[r] = std::string(40, 'B');  // the cleared screen: light cyan on red
      bg[r] = std::string(40, '4');
    }
  }
  // Overwrites cells in place, so a later call wins over an earlier one. There is no clipping: the
  // string has to end by column 40.
  void paint(int row, int col, const std::string& s, char f, char b) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(col - 1) + i;
      text[row][at] = s[i];
      fg[row][at] = f;
      bg[row][at] = b;
    }
  }
  void fill(int row, Span span, char f, char b) {
    paint(row, span.from, std::string(static_cast<std::size_t>(span.to - span.from + 1), ' '), f,
          b);
  }
};

// Works from back to front: whole fields are filled first, then labels, numbers and marks go on
// top. Swapping a fill with the text it lies under would blank that text.
Canvas expected_board(const LevelLayout& l) {
  Canvas c;
  c.paint(l.title_row, banner_column, "V-E-X-I-L-A-R  T-I-R-V-E-N", 'B', '1');
  c.fill(l.top_bar_row, l.board, '0', '7');
  c.fill(l.header_row, l.board, '0', '7');
  c.paint(l.header_row, l.guess_label.from, "GUESS", '0', '7');
  c.paint(l.header_row, l.results_label.from, "RESULTS", '0', '7');
  for (int row = l.upper_spacer; row <= l.lower_spacer; ++row) {
    c.fill(row, l.left_field, '0', '7');
    c.fill(row, l.guess_area, '7', '0');
    c.fill(row, right_field, '0', '7');
    c.fill(row, l.clue_area, '7', '0');
    c.fill(row, l.margin, '0', '7');
    // The spacer rows get the coloured fields, but no number and no marks.
    if (row < l.guess_rows.from || row > l.guess_rows.to) continue;
    const std::string number = std::to_string(row - l.guess_rows.from + 1);
    const int digits = static_cast<int>(number.size());
    // Numbers are right-aligned on their last digit: with left_last_digit 10, guess 8 stands in
    // column 10; on level 2, guess 10 takes columns 7 and 8.
    c.paint(row, l.left_last_digit - digits + 1, number, '0', '7');
    c.paint(row, right_last_digit - digits + 1, number, '0', '7');
    for (const int col : l.guess_slots) c.paint(row, col, "\xFE", '7', '0');
    for (const int col : l.clue_slots) c.paint(row, col, "\xFE", '7', '0');
  }
  for (int row = l.label_block.from; row <= l.label_block.to; ++row) c.fill(row, l.board, '0', '7');
  c.paint(l.name_row, 9, "SKILL LEVEL...", '0', '7');
  c.paint(l.name_row, 23, l.level_name, l.level_color, '0');
  c.paint(l.range_row, 9, "LETTER RANGE..", '0', '7');
  c.paint(l.range_row, 23, std::string(" A THRU ") + l.last_letter + " ", l.level_color, '0');
  c.paint(l.hint_row, banner_column, "Press <ESC> if you give up", 'B', '1');
  return c;
}

// Whatever was on the screen before, in other colours.
void scribble(HeadlessConsole& con) {
  con.set_colors(14, 2);
  for (int row = 1; row <= 25; ++row) {
    con.move_cursor(row, 1);
    con.print_text(std::string(40, 'x'));
  }
}

TEST(DrawBoard, EveryLevelMatchesItsTableCellByCell) {
  for (const LevelLayout& l : layouts) {
    SCOPED_TRACE("level " + std::to_string(l.level));
    HeadlessConsole con;
    // The old text and colours make the comparison fail if draw_board leaves a cell outside the
    // board uncleared.
    scribble(con);
    RunState state;
    state.level = l.level;
    draw_board(con, state);

    EXPECT_TRUE(sounds(con.log()).empty());
    const Canvas want = expected_board(l);
    const Seen s = seen(con);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(s.row_text(row), want.text[row]) << "row " << row;
      EXPECT_EQ(s.row_fg(row), want.fg[row]) << "row " << row;
      EXPECT_EQ(s.row_bg(row), want.bg[row]) << "row " << row;
    }
    EXPECT_FALSE(s.cursor().visible);
    // Guess entry takes over from here and sets what it needs itself.
    const NextText next = next_text(con);
    // The range value is the last thing printed: ten characters from column 23 leave the cursor in
    // column 33, still in the level's colour, 9 to 12.
    EXPECT_EQ(next.row, l.range_row);
    EXPECT_EQ(next.column, 33);
    EXPECT_EQ(next.fg, l.level + 8);
    EXPECT_EQ(next.bg, 0);
  }
}

// Level 4 has the widest and tallest board, columns 2 to 39 with the hint on row 24, so it comes
// closest to the screen's edges.
TEST(DrawBoard, Level4LeavesRow25AndColumns1And40AsCleared) {
  HeadlessConsole con;
  RunState state;
  state.level = 4;
  draw_board(con, state);
  const Seen s = seen(con);
  EXPECT_EQ(s.row_text(25), std::string(40, ' '));
  EXPECT_EQ(s.row_fg(25), std::string(40, 'B'));
  EXPECT_EQ(s.row_bg(25), std::string(40, '4'));
  for (int row = 1; row <= 24; ++row) {
    for (const int col : {1, 40}) {
      EXPECT_EQ(s.text_at(row, col, col), " ") << row << "," << col;
      EXPECT_EQ(s.bg_at(row, col, col), "4") << row << "," << col;
    }
  }
  // Drawn down to row 24 without scrolling: the title is still on row 1.
  EXPECT_EQ(s.text_at(1, 8, 33), "V-E-X-I-L-A-R  T-I-R-V-E-N");
  EXPECT_EQ(s.text_at(24, 8, 33), "Press <ESC> if you give up");
}

}  // namespace
