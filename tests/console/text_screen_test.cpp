// The house style, by example: a test names the behaviour it pins down, sets
// up the smallest screen that shows it, and compares whole rows against the
// expected text and colours, written out as the player would see them, in
// the frame the console was shown. A test of a whole screen compares the
// whole frame the same way (tests/screens/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/screen_text.hpp"

namespace {

TEST(TextScreen, ClearFillsEveryCellInTheCurrentColorsAndHomesTheCursor) {
  HeadlessConsole con;
  con.move_cursor(9, 9);
  con.set_colors(11, 4);
  con.clear_screen();
  const Seen s = seen(con);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(s.row_text(row), spaces(40));
    EXPECT_EQ(s.row_fg(row), std::string(40, 'B'));
    EXPECT_EQ(s.row_bg(row), std::string(40, '4'));
  }
  const NextText next = next_text(con);
  EXPECT_EQ(next.row, 1);
  EXPECT_EQ(next.column, 1);
}

TEST(TextScreen, PrintWritesInTheCurrentColorsAndAdvancesTheCursor) {
  HeadlessConsole con;
  con.set_colors(0, 7);
  con.clear_screen();
  con.move_cursor(3, 5);
  con.set_colors(14, 1);
  con.print_text("AB");
  con.set_foreground(12);
  con.print_text(std::string("\xFE\0", 2));
  const Seen s = seen(con);
  EXPECT_EQ(s.text_at(3, 4, 8), std::string(" AB\xFE\0", 5));
  EXPECT_EQ(s.cell(3, 8).ch, 0);  // character 0 is a blank cell
  EXPECT_EQ(s.fg_at(3, 4, 9), "0EECC0");
  EXPECT_EQ(s.bg_at(3, 4, 9), "711117");
  EXPECT_EQ(next_text(con).column, 9);
}

TEST(TextScreen, NewLineFromRow24ScrollsRows1To24AndLeavesRow25) {
  HeadlessConsole con;
  for (int row = 1; row <= 25; ++row) {
    con.move_cursor(row, 1);
    con.print_text("row " + std::to_string(row));
  }
  con.move_cursor(24, 7);
  con.set_colors(15, 2);
  con.print_line("!");
  const Seen s = seen(con);
  EXPECT_EQ(s.text_at(1, 1, 5), "row 2");
  EXPECT_EQ(s.text_at(23, 1, 7), "row 24!");
  EXPECT_EQ(s.row_text(24), spaces(40));
  EXPECT_EQ(s.row_bg(24), std::string(40, '2'));
  EXPECT_EQ(s.text_at(25, 1, 6), "row 25");
  const NextText next = next_text(con);
  EXPECT_EQ(next.row, 24);
  EXPECT_EQ(next.column, 1);
}

TEST(TextScreen, NewLineAboveRow24MovesDownWithoutScrolling) {
  HeadlessConsole con;
  con.move_cursor(1, 1);
  con.print_text("top");
  con.move_cursor(23, 30);
  con.new_line();
  const NextText next = next_text(con);
  EXPECT_EQ(next.row, 24);
  EXPECT_EQ(next.column, 1);
  EXPECT_EQ(seen(con).text_at(1, 1, 3), "top");
  con.move_cursor(25, 10);
  con.new_line();
  EXPECT_EQ(next_text(con).row, 25);
  EXPECT_EQ(seen(con).text_at(1, 1, 3), "top");
}

TEST(TextScreen, PrintingPastColumn40IsDroppedAndTheGridStaysWhole) {
  HeadlessConsole con;
  con.move_cursor(5, 38);
  con.print_text("ABCDEFG");
  EXPECT_EQ(seen(con).text_at(5, 38, 40), "ABC");
  EXPECT_EQ(seen(con).text_at(6, 1, 5), spaces(5));
  // The cursor stands past the edge: the next text shows nowhere.
  EXPECT_EQ(next_text(con).row, 0);
  con.print_text("more");
  EXPECT_EQ(seen(con).text_at(5, 38, 40), "ABC");
  con.new_line();
  EXPECT_EQ(next_text(con).row, 6);
  con.move_cursor(99, -3);
  const NextText clamped = next_text(con);
  EXPECT_EQ(clamped.row, 25);
  EXPECT_EQ(clamped.column, 1);
}

TEST(TextScreen, NumberTextHasASignPositionAndPrintNumberATrailingSpace) {
  const struct {
    long n;
    const char* text;
  } cases[] = {{7, " 7"}, {0, " 0"}, {10, " 10"}, {-3, "-3"}, {12345678, " 12345678"}};
  for (const auto& c : cases) EXPECT_EQ(Console::number_text(c.n), c.text) << c.n;

  HeadlessConsole con;
  con.move_cursor(2, 1);
  con.print_text("[");
  con.print_number(10);
  con.print_text("]");
  EXPECT_EQ(seen(con).text_at(2, 1, 6), "[ 10 ]");
}

// Row 2, columns 12 to 16, of each frame held.
std::vector<std::string> held_gaps(TextScreen& screen) {
  std::vector<std::string> gaps;
  for (const ScreenFrame& frame : screen.take_held_frames()) {
    std::string gap;
    for (int c = 11; c < 16; ++c)
      gap += static_cast<char>(frame.cells[1][static_cast<std::size_t>(c)].ch);
    gaps.push_back(gap);
  }
  return gaps;
}

TEST(TextScreen, AFrameIsHeldBeforeAChangedCellChangesAgain) {
  TextScreen screen;
  screen.move_cursor(2, 12);
  screen.print_text("*****");
  screen.take_held_frames();
  screen.mark_shown();
  screen.move_cursor(2, 13);
  screen.print_text("   ");  // first change since the frame: no frame yet
  EXPECT_TRUE(held_gaps(screen).empty());
  screen.move_cursor(2, 13);
  screen.print_text("***");  // the gap is held before the stars return
  screen.move_cursor(2, 13);
  screen.print_text("***");  // writing the same again changes nothing
  EXPECT_EQ(held_gaps(screen), std::vector<std::string>{"*   *"});
  EXPECT_TRUE(held_gaps(screen).empty()) << "taken once";
}

TEST(TextScreen, FramesHeldBetweenTwoWaitsAreBoundedAndKeepTheLatest) {
  TextScreen screen;
  // Every line printed on row 24 scrolls the one before it up: a frame each.
  for (int n = 0; n < 200; ++n) {
    screen.move_cursor(24, 1);
    screen.print_text(std::to_string(n));
    screen.new_line();
  }
  const std::vector<ScreenFrame> frames = screen.take_held_frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_LE(frames.size(), 64U);
  EXPECT_EQ(frames.back().cells[23][0].ch, '1') << "the latest state is the one kept last";
}

}  // namespace
