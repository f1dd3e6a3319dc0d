/*
 * Runs show_score_table on a HeadlessConsole and checks both forms of the table: selection 3 gives
 * the current score, selection 5 the final score with a totals line. The RunState supplies the
 * selection and the counts, and one scripted key ends the screen. The pictures are taken at the
 * last wait for a key, when the table and its label are complete. Other tests cover a state
 * without games and keys typed too early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/support/screen_text.hpp"

namespace {

// Builds a state with counts of different widths, shared by the two picture tests so that only the
// selection differs between them.
RunState some_games(int selection) {
  RunState state;
  // Selects the form of the table: these are the numbers the main menu returns for S (3) and Q
  // (5).
  state.selection = selection;
  // The index is the skill level; element 0 has no row in the table. The values cover one, two and
  // six digits and a level never played, and add up to 3 + 12 + 0 + 100000 = 100015.
  state.stats.played = {0, 3, 12, 0, 100000};
  // The sum is 1 + 5 + 0 + 99999 = 100005, one digit wider than the largest single count, so the
  // totals line also tests a six-digit number in the second column.
  state.stats.won = {0, 1, 5, 0, 99999};
  return state;
}

TEST(ScoreTable, CurrentScoreShowsTheCountsRightAlignedWithoutTotals) {
  HeadlessConsole con;
  RunState state = some_games(3);
  con.press("k");
  play([&] { show_score_table(con, state); });
  const Seen shown = seen_at_last_key(con);

  // Counts end in column 20 for games played and column 29 for games won, whatever their width: 12
  // stands in columns 19 and 20, 100000 in columns 15 to 20. Level 3 must show zeros rather than
  // blanks.
  const std::string text =
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "           _______________              \n"
      "            CURRENT SCORE               \n"
      "                                        \n"
      "                                        \n"
      "       Skill    Games     Games         \n"
      "       Level    Played     Won          \n"
      "                                        \n"
      "         1         3        1           \n"
      "                                        \n"
      "         2        12        5           \n"
      "                                        \n"
      "         3         0        0           \n"
      "                                        \n"
      "         4    100000    99999           \n"
      "                                        \n"
      "                                        \n"
      "            _____________               \n"
      "             HIT ANY KEY                \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  // The 0 digits of the title and the key label are black text on their coloured boxes. The
  // underscores above use colour 6, the same as the box background below them.
  const std::string fg =
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "           666666666666666              \n"
      "            0000000 00000               \n"
      "                                        \n"
      "                                        \n"
      "       EEEEE    EEEEE     EEEEE         \n"
      "       EEEEE    EEEEEE     EEE          \n"
      "                                        \n"
      "         B         B        B           \n"
      "                                        \n"
      "         B        BB        B           \n"
      "                                        \n"
      "         B         B        B           \n"
      "                                        \n"
      "         B    BBBBBB    BBBBB           \n"
      "                                        \n"
      "                                        \n"
      "            6666666666666               \n"
      "             000 000 000                \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  // Rows without text must be 1 as well, so colouring just the printed cells would fail. The boxes
  // reach one column past their text on both sides: the title fills columns 13 to 25, its box 12
  // to 26.
  const std::string bg =
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111166666666666666611111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111116666666666666111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n";
  EXPECT_EQ(shown.screen_text(), text);
  EXPECT_EQ(shown.screen_fg(), fg);
  EXPECT_EQ(shown.screen_bg(), bg);
  // This reads the state after the screen has returned, unlike the pictures above, which belong to
  // the wait for the key.
  EXPECT_FALSE(seen(con).cursor().visible);
  // Text printed after the table comes out in 7 on 1, so whatever follows inherits these colours
  // unless it sets its own.
  const NextText next = next_text(con);
  EXPECT_EQ(next.fg, 7);
  EXPECT_EQ(next.bg, 1);
}

TEST(ScoreTable, FinalScoreAddsTheDashLineAndTotals) {
  HeadlessConsole con;
  RunState state = some_games(5);
  // An extended key must end the screen like a plain one, and the check at the end of the test
  // makes sure that nothing is left unread.
  con.press(extended_key(scan::end));
  play([&] { show_score_table(con, state); });
  const Seen shown = seen_at_last_key(con);

  // The title and the level rows stand two rows higher than in the current score, with level 1 in
  // row 9 instead of 11. That makes room for the dashes in row 17 and the totals in row 18, while
  // the key label moves down one row to 22.
  const std::string text =
      "                                        \n"
      "            _____________               \n"
      "             FINAL SCORE                \n"
      "                                        \n"
      "                                        \n"
      "       Skill    Games     Games         \n"
      "       Level    Played     Won          \n"
      "                                        \n"
      "         1         3        1           \n"
      "                                        \n"
      "         2        12        5           \n"
      "                                        \n"
      "         3         0        0           \n"
      "                                        \n"
      "         4    100000    99999           \n"
      "                                        \n"
      "      -------------------------         \n"
      "      TOTALS: 100015   100005           \n"
      "                                        \n"
      "                                        \n"
      "            _____________               \n"
      "             HIT ANY KEY                \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  const std::string fg =
      "                                        \n"
      "            6666666666666               \n"
      "             00000 00000                \n"
      "                                        \n"
      "                                        \n"
      "       EEEEE    EEEEE     EEEEE         \n"
      "       EEEEE    EEEEEE     EEE          \n"
      "                                        \n"
      "         B         B        B           \n"
      "                                        \n"
      "         B        BB        B           \n"
      "                                        \n"
      "         B         B        B           \n"
      "                                        \n"
      "         B    BBBBBB    BBBBB           \n"
      "                                        \n"
      "      BBBBBBBBBBBBBBBBBBBBBBBBB         \n"
      "      BBBBBBB BBBBBB   BBBBBB           \n"
      "                                        \n"
      "                                        \n"
      "            6666666666666               \n"
      "             000 000 000                \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  // The title box covers columns 13 to 25 here, narrower than for the current score, because FINAL
  // SCORE is two letters shorter. It lines up exactly with the box of the key label.
  const std::string bg =
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111116666666666666111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111116666666666666111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n"
      "1111111111111111111111111111111111111111\n";
  EXPECT_EQ(shown.screen_text(), text);
  EXPECT_EQ(shown.screen_fg(), fg);
  EXPECT_EQ(shown.screen_bg(), bg);
  EXPECT_FALSE(con.keys_left());
}

TEST(ScoreTable, WithNoGamesEveryCountIsAZeroInColumns20And29) {
  HeadlessConsole con;
  // No counts are set, so the test relies on a new RunState starting with zeros.
  RunState state;
  state.selection = 5;
  con.press("k");
  play([&] { show_score_table(con, state); });
  const Seen shown = seen_at_last_key(con);
  // Rows 9 to 15 hold the four levels and row 18 the totals, which must print a zero too when
  // there is nothing to add up.
  for (const int row : {9, 11, 13, 15, 18}) {
    // The slice is 16 characters long: six blanks and a 0 end in column 20, eight more blanks and
    // a 0 in column 29. It starts at column 14 because TOTALS: fills columns 7 to 13, so one
    // expected string fits all five rows. The row number is printed when a check fails.
    EXPECT_EQ(shown.text_at(row, 14, 29), "      0        0") << row;
  }
  EXPECT_EQ(shown.text_at(18, 7, 13), "TOTALS:");
}

TEST(ScoreTable, KeysTypedBeforeHitAnyKeyIsShownAreDiscarded) {
  // Both forms are tried, since each has its own layout and must drop early keys in the same way.
  for (const int selection : {3, 5}) {
    HeadlessConsole con;
    RunState state;
    state.selection = selection;
    // The label stands in row 21 of the current score and row 22 of the final score, with its line
    // of underscores one row above.
    const int label_row = selection == 3 ? 21 : 22;
    con.type_ahead("x");
    // An extended key is typed early as well, because a flush that took only part of it would
    // leave something for the table to read.
    con.type_ahead(extended_key(scan::up));
    con.press(" ");
    play([&] { show_score_table(con, state); });
    // The typed keys were taken by the flush before the label appeared: the
    // table waited for the key pressed at the label, the only one it read.
    ASSERT_EQ(con.arrivals().size(), 1u);
    // The space is the only key pressed at a wait, so finding it here shows that neither early key
    // was taken as the answer.
    EXPECT_EQ(con.arrivals()[0].key, " ");
    const Seen answered = seen_at_key(con, 0);
    // Checks that the label was already complete when the key came, so the wait really starts
    // after the drawing.
    EXPECT_EQ(answered.text_at(label_row - 1, 13, 25), "_____________");
    EXPECT_EQ(answered.text_at(label_row, 13, 25), " HIT ANY KEY ");
    EXPECT_FALSE(con.keys_left());
  }
}

}  // namespace
