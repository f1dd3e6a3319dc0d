/*
 * Runs run_main_menu on a HeadlessConsole with scripted keys, then checks what the screen drew,
 * returned, stored and beeped. The tests queue their keys first, start the screen through play,
 * and afterwards read the console back with helpers such as seen_at_key, frames_seen and seen. The
 * order of press and type_ahead calls matters, because it fixes when each key reaches the running
 * menu. Each run gets a fresh console and RunState, so beep counts and echoes belong to that run
 * alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/support/screen_text.hpp"

namespace {

// Thirty characters wide: from column 6 it fills columns 6 to 35 and leaves five blanks on each
// side of a 40-column row.
const std::string rule(30, '=');

// Text of a whole row: content from column `from`, spaces elsewhere.
std::string row_with(int from, const std::string& content) {
  // Columns count from 1, so from - 1 blanks come first: row_with(6, rule) gives 5 + 30 + 5 = 40
  // characters. The content must end by column 40, or the second blank count turns negative. The
  // cast keeps that subtraction signed.
  return spaces(from - 1) + content + spaces(40 - (from - 1) - static_cast<int>(content.size()));
}

TEST(MainMenu, FinishedScreenMatchesTheMenuTable) {
  HeadlessConsole con;
  RunState state;
  con.press("P");
  play([&] { return run_main_menu(con, state); });
  // Takes the picture at the first wait for a key. A later picture would also hold the echoed P at
  // row 19, column 27, and would not match the table below.
  const Seen shown = seen_at_key(con, 0);

  const std::string text =
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "     ==============================     \n"
      "           M A I N    M E N U           \n"
      "     ==============================     \n"
      "           ___                          \n"
      "            P   PLAY                    \n"
      "           ___                          \n"
      "            A   ADJUST SKILL LEVEL      \n"
      "           ___                          \n"
      "            S   SEE YOUR SCORE          \n"
      "           ___                          \n"
      "            I   INSTRUCTIONS            \n"
      "           ___                          \n"
      "            Q   QUIT                    \n"
      "                                        \n"
      "     ==============================     \n"
      "              SELECT ONE:               \n"
      "     ==============================     \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  // One hexadecimal digit per cell, so A is colour 10. A cell that shows a blank has a space here
  // instead of a digit, since its foreground cannot be seen.
  const std::string fg =
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "     AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA     \n"
      "           A A A A    A A A A           \n"
      "     AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA     \n"
      "           444                          \n"
      "            F   BBBB                    \n"
      "           444                          \n"
      "            F   BBBBBB BBBBB BBBBB      \n"
      "           444                          \n"
      "            F   BBB BBBB BBBBB          \n"
      "           444                          \n"
      "            F   BBBBBBBBBBBB            \n"
      "           444                          \n"
      "            F   BBBB                    \n"
      "                                        \n"
      "     AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA     \n"
      "              AAAAAA AAAA               \n"
      "     AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA     \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  // Every cell has a digit here, as blanks show their background too. Only this picture proves
  // that the box around each key letter covers columns 12 to 14, one column more than the letter
  // on both sides.
  const std::string bg =
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000044400000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000044400000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000044400000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000044400000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000044400000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n";
  EXPECT_EQ(shown.screen_text(), text);
  EXPECT_EQ(shown.screen_fg(), fg);
  EXPECT_EQ(shown.screen_bg(), bg);
  // While it waits, the block cursor stands two columns right of the colon.
  EXPECT_TRUE(shown.cursor().visible);
  EXPECT_EQ(shown.cursor().row, 19);
  EXPECT_EQ(shown.cursor().column, 27);
}

// The finished picture cannot tell a menu that scrolled in from one drawn in place, so this test
// follows the frames in between.
TEST(MainMenu, RisesFromTheBottomLineByLine) {
  HeadlessConsole con;
  RunState state;
  con.press("P");
  play([&] { return run_main_menu(con, state); });
  // Every scroll rewrites row 24's line one row higher, so the frames show
  // the first rule climbing from row 23 up to row 4.
  std::vector<int> rule_rows;
  // Rows are searched from the top and the search stops at the first match, which picks the first
  // rule once the lower ones have appeared as well. Frames without a complete rule add nothing.
  for (const Seen& frame : frames_seen(con)) {
    for (int row = 1; row <= 24; ++row) {
      if (frame.row_text(row) == row_with(6, rule)) {
        // Several frames in a row can show the rule at the same height; they count once, so that
        // the list holds moves and not frames.
        if (rule_rows.empty() || rule_rows.back() != row) rule_rows.push_back(row);
        break;
      }
    }
  }
  // Has to stop the test here, because front and back on an empty vector are undefined.
  ASSERT_FALSE(rule_rows.empty());
  EXPECT_EQ(rule_rows.front(), 24);
  EXPECT_EQ(rule_rows.back(), 4);
  // Each step must be exactly one row up. Together with the two ends this allows just 24, 23, 22
  // and so on to 4, which is 21 entries.
  for (std::size_t i = 1; i < rule_rows.size(); ++i) EXPECT_EQ(rule_rows[i], rule_rows[i - 1] - 1);
}

TEST(MainMenu, EachSelectionKeyInEitherCaseReturnsItsNumberAndIsEchoedAsTyped) {
  // The numbers follow the order of the menu table from top to bottom, and upper and lower case
  // give the same one.
  const std::vector<std::pair<std::string, int>> cases = {{"P", 1}, {"p", 1}, {"A", 2}, {"a", 2},
                                                          {"S", 3}, {"s", 3}, {"I", 4}, {"i", 4},
                                                          {"Q", 5}, {"q", 5}};
  for (const auto& [key, selection] : cases) {
    SCOPED_TRACE(key);
    HeadlessConsole con;
    RunState state;
    con.press(key);
    EXPECT_EQ(play([&] { return run_main_menu(con, state); }), selection);
    EXPECT_EQ(state.selection, selection);
    EXPECT_EQ(beeps(con.log()), 0);
    const Seen shown = seen(con);
    // The echo keeps the case as typed, so p must give "p " and not "P ". The blank shows that
    // column 28 stays untouched.
    EXPECT_EQ(shown.text_at(19, 27, 28), key + " ");
    EXPECT_EQ(shown.fg_at(19, 27, 27), "A");
    EXPECT_FALSE(shown.cursor().visible);
    const NextText next = next_text(con);
    EXPECT_EQ(next.fg, 10);
    EXPECT_EQ(next.bg, 0);
  }
}

TEST(MainMenu, AnyOtherKeyIsEchoedAndBeepsOnceThenTheMenuWaitsAgain) {
  const std::vector<Key> others = {"x",
                                   "1",
                                   "5",
                                   "\r",
                                   "\x1b",
                                   " ",
                                   "\t",
                                   "\b",
                                   "Z",
                                   "-",
                                   extended_key(scan::up),
                                   extended_key(scan::down),
                                   extended_key(scan::home),
                                   extended_key(scan::page_down)};
  for (const Key& other : others) {
    SCOPED_TRACE(testing::PrintToString(other));
    HeadlessConsole con;
    RunState state;
    // The s after the wrong key lets the menu end. Result 3 shows that the wrong key neither chose
    // anything nor kept the next key from being read.
    con.press({other, "s"});
    EXPECT_EQ(play([&] { return run_main_menu(con, state); }), 3);
    EXPECT_EQ(beeps(con.log()), 1);
    ASSERT_EQ(con.arrivals().size(), 2u);
    // The wrong key stands echoed while the menu waits again, cursor at column 27.
    const Seen waiting = seen_at_key(con, 1);
    // The range grows with the key: a single character is checked in column 27 alone, a
    // two-character extended key in columns 27 to 28.
    EXPECT_EQ(waiting.text_at(19, 27, 26 + static_cast<int>(other.size())), other);
    EXPECT_TRUE(waiting.cursor().visible);
    EXPECT_EQ(waiting.cursor().column, 27);
  }
}

TEST(MainMenu, TheNextEchoOverwritesColumn27OnlySoAnArrowLeavesItsH) {
  HeadlessConsole con;
  RunState state;
  // The x puts one character in column 27, the up arrow two in columns 27 and 28, the second an H.
  // The q then replaces column 27 only, which leaves "qH ".
  con.press({"x", extended_key(scan::up), "q"});
  EXPECT_EQ(play([&] { return run_main_menu(con, state); }), 5);
  EXPECT_EQ(beeps(con.log()), 2);
  EXPECT_EQ(seen(con).text_at(19, 27, 29), "qH ");
}

TEST(MainMenu, KeysTypedBeforeTheMenuOrDuringABeepAreDiscarded) {
  HeadlessConsole con;
  RunState state;
  // If it were not dropped, this Q would end the menu with 5, and the A typed during the beep for
  // x would end it with 2. Only x and i are pressed at a wait, hence one beep and result 4.
  con.type_ahead("Q");
  con.press("x");
  con.type_ahead("A");
  con.press("i");
  EXPECT_EQ(play([&] { return run_main_menu(con, state); }), 4);
  EXPECT_EQ(beeps(con.log()), 1);
  EXPECT_FALSE(con.keys_left());
}

}  // namespace
