// The clue string of a guess, and how it is printed on the guess row.
#include <gtest/gtest.h>

#include <string>

#include "game/game.hpp"
#include "tests/support/screen_text.hpp"

namespace {

TEST(EvaluateClues, SampleCodesAndGuesses) {
  // Pieces in the order earned, then the spaces that pad to 2 x code length.
  const struct {
    const char* code;
    const char* guess;
    const char* pieces;
    int spaces_appended;
  } cases[] = {
      {"BFED", "AFDC", "C R ", 4},
      {"ABCD", "ABCD", "C C C C ", 0},
      {"ABCD", "DCBA", "R R R R ", 0},
      {"ABCD", "AAAA", "C ", 6},
      {"ABCD", "BBBB", "C ", 6},
      {"ABCD", "BAAA", "R R ", 4},
      {"ABCD", "A  B", "C R ", 4},
      {"ABCD", "    ", "", 8},
      {"ABCD", "ABDX", "C C R ", 2},
      {"ABC", "ACB", "C R R ", 0},
      {"ABC", "BBA", "C R ", 2},
      {"ABC", "XYZ", "", 6},
      {"ABCDEF", "FABCDE", "R R R R R R ", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evaluate_clues(c.code, c.guess), c.pieces + spaces(c.spaces_appended))
        << c.code << " / " << c.guess;
  }
}

TEST(EvaluateClues, AnExactMatchWinsOverAnEarlierCopyOfTheSameLetter) {
  // The first D of the guess would take the code's D as misplaced if the
  // passes were mixed; the exact pass gives it to the D in its place.
  EXPECT_EQ(evaluate_clues("ABCD", "DXXD"), "C " + spaces(6));
}

// A guess row of level 1 as the board leaves it: a space in column 24, then
// marks and spaces in light grey on black.
void draw_clue_area(HeadlessConsole& con, int row) {
  con.set_colors(7, 0);
  con.move_cursor(row, 24);
  con.print_text(" \xFE \xFE \xFE ");
}

TEST(ShowClues, PrintsFromColumn25InGreenAndRedKeepingTheBackground) {
  HeadlessConsole con;
  RunState state;
  state.level = 2;
  state.game.code = "BFED";
  state.game.guess = "AFDC";
  con.set_colors(7, 0);
  con.move_cursor(9, 24);
  con.print_text(" \xFE \xFE \xFE \xFE ");
  // A background other than black shows that show_clues never sets one.
  con.set_colors(10, 5);
  con.move_cursor(9, 3);
  show_clues(con, state);
  const Seen s = seen(con);
  EXPECT_EQ(s.text_at(9, 24, 33), " C R      ");
  EXPECT_EQ(s.fg_at(9, 25, 32), "AACCCCCC");
  EXPECT_EQ(s.bg_at(9, 24, 33), "0555555550");
  const NextText next = next_text(con);
  EXPECT_EQ(next.row, 9);
  EXPECT_EQ(next.column, 33);
  EXPECT_EQ(next.fg, 12);
  EXPECT_EQ(state.game.guess, "AFDC");
  EXPECT_EQ(state.game.code, "BFED");
}

TEST(ShowClues, AGuessWithoutCluesBlanksTheMarksAndKeepsTheColor) {
  HeadlessConsole con;
  RunState state;
  state.level = 1;
  state.game.code = "ABC";
  state.game.guess = "XY ";
  draw_clue_area(con, 12);
  con.set_colors(9, 0);
  show_clues(con, state);
  const Seen s = seen(con);
  EXPECT_EQ(s.text_at(12, 24, 31), spaces(8));
  EXPECT_EQ(s.fg_at(12, 25, 30), "999999");
  EXPECT_EQ(next_text(con).fg, 9);
}

TEST(ShowClues, AllRightFillsTheWholeClueArea) {
  HeadlessConsole con;
  RunState state;
  state.level = 1;
  state.game.code = "CAB";
  state.game.guess = "CAB";
  draw_clue_area(con, 8);
  con.set_colors(9, 0);
  show_clues(con, state);
  const Seen s = seen(con);
  EXPECT_EQ(s.text_at(8, 24, 31), " C C C  ");
  EXPECT_EQ(s.fg_at(8, 25, 30), "AAAAAA");
  EXPECT_EQ(s.bg_at(8, 24, 31), "00000000");
}

}  // namespace
