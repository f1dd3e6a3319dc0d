/*
 * Runs run_skill_selection on a HeadlessConsole and checks the drawn levels, the moving pointer,
 * the stored level and the beeps. The tests first bring the console into the state the main menu
 * leaves, then queue keys that end with Enter, since that key closes the screen. Pictures taken at
 * each wait for a key show where the pointer stood, and state.level shows what was stored.
 * Comparing the two proves that the picture and the state agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/support/screen_text.hpp"

namespace {

// Only the carriage return counts as Enter here; a line feed is among the keys that must beep.
const Key enter = "\r";

// The console as the main menu leaves it: light green on black.
void enter_from_menu(HeadlessConsole& con) {
  con.set_colors(10, 0);
  con.clear_screen();
  // Leaves old text on the screen, so the finished picture matches only if the selection screen
  // clears it.
  con.print_text("old menu");
}

// The level whose pointer "==>" stands in columns 8 to 10 of a picture; 0 when none.
int pointer_level(const Seen& p) {
  int found = 0;
  for (int level = 1; level <= 4; ++level) {
    // The levels stand in rows 5, 10, 15 and 20, hence 5 * level. A second pointer turns the
    // result into -1, and it stays -1 for any further one, so a pointer left behind never passes
    // for a valid level.
    if (p.text_at(5 * level, 8, 10) == "==>") found = found == 0 ? level : -1;
  }
  return found;
}

TEST(SkillSelection, FinishedScreenShowsTheFourLevelsInTheBlueFrame) {
  HeadlessConsole con;
  RunState state;
  enter_from_menu(con);
  con.press(enter);
  play([&] { run_skill_selection(con, state); });

  // From one level to the next the code grows by 1, the guesses by 2 and the last letter by 2, for
  // example 3, 8 and J, then 4, 10 and L. The frame does not show in this picture, because it
  // consists of coloured blanks.
  const std::string text =
      "      VEXILAR TIRVEN SKILL LEVELS       \n"
      "                                        \n"
      "                                        \n"
      "               Code Length:  3          \n"
      "            1  # of Guesses: 8          \n"
      "               Letter Range: A-J        \n"
      "                                        \n"
      "                                        \n"
      "               Code Length:  4          \n"
      "            2  # of Guesses: 10         \n"
      "               Letter Range: A-L        \n"
      "                                        \n"
      "                                        \n"
      "               Code Length:  5          \n"
      "            3  # of Guesses: 12         \n"
      "               Letter Range: A-N        \n"
      "                                        \n"
      "                                        \n"
      "               Code Length:  6          \n"
      "            4  # of Guesses: 14         \n"
      "               Letter Range: A-P        \n"
      "                                        \n"
      "                                        \n"
      "      SELECT BY NUMBER AND RETURN       \n"
      "                                        \n";
  // Each level has its own text colour, which is its box background plus 8: 1 gives 9, 2 gives A,
  // 3 gives B and 4 gives C.
  const std::string fg =
      "      FFFFFFF FFFFFF FFFFF FFFFFF       \n"
      "                                        \n"
      "                                        \n"
      "               9999 9999999  9          \n"
      "            F  9 99 99999999 9          \n"
      "               999999 999999 999        \n"
      "                                        \n"
      "                                        \n"
      "               AAAA AAAAAAA  A          \n"
      "            F  A AA AAAAAAAA AA         \n"
      "               AAAAAA AAAAAA AAA        \n"
      "                                        \n"
      "                                        \n"
      "               BBBB BBBBBBB  B          \n"
      "            F  B BB BBBBBBBB BB         \n"
      "               BBBBBB BBBBBB BBB        \n"
      "                                        \n"
      "                                        \n"
      "               CCCC CCCCCCC  C          \n"
      "            F  C CC CCCCCCCC CC         \n"
      "               CCCCCC CCCCCC CCC        \n"
      "                                        \n"
      "                                        \n"
      "      FFFFFF FF FFFFFF FFF FFFFFF       \n"
      "                                        \n";
  // The frame runs along rows 1 and 24 and columns 3 and 37 in colour 1. Row 25 stays outside it.
  const std::string bg =
      "0011111111111111111111111111111111111000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000011100000000000000000000001000\n"
      "0010000000011100000000000000000000001000\n"
      "0010000000011100000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000022200000000000000000000001000\n"
      "0010000000022200000000000000000000001000\n"
      "0010000000022200000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000033300000000000000000000001000\n"
      "0010000000033300000000000000000000001000\n"
      "0010000000033300000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000044400000000000000000000001000\n"
      "0010000000044400000000000000000000001000\n"
      "0010000000044400000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0010000000000000000000000000000000001000\n"
      "0011111111111111111111111111111111111000\n"
      "0000000000000000000000000000000000000000\n";
  const Seen shown = seen(con);
  EXPECT_EQ(shown.screen_text(), text);
  EXPECT_EQ(shown.screen_fg(), fg);
  EXPECT_EQ(shown.screen_bg(), bg);
  // The pointer is gone after Enter; the level stays.
  EXPECT_EQ(shown.text_at(5, 8, 10), "   ");
  EXPECT_EQ(state.level, 1);
  EXPECT_FALSE(shown.cursor().visible);
  // The screen ends with the same colours that enter_from_menu set, whatever it used in between.
  const NextText next = next_text(con);
  EXPECT_EQ(next.fg, 10);
  EXPECT_EQ(next.bg, 0);
}

TEST(SkillSelection, ArrowsWrapDigitsJumpAndEveryMoveIsStoredAtOnce) {
  HeadlessConsole con;
  RunState state;
  enter_from_menu(con);
  // Starting at level 1, up wraps to 4, down wraps back to 1, and down goes to 2. The 3 jumps, two
  // downs give 4 and then 1, the 1 stays where it is, and up wraps to 4, which Enter confirms.
  con.press({extended_key(scan::up), extended_key(scan::down), extended_key(scan::down), "3",
             extended_key(scan::down), extended_key(scan::down), "1", extended_key(scan::up),
             enter});
  // The level in force at every rest for a key: each key comes at one.
  std::vector<int> levels_at_key;
  // Must be set before play. The callback refers to the local state and vector, so both have to
  // live until the screen has returned.
  con.set_player([&] { levels_at_key.push_back(state.level); });
  play([&] { run_skill_selection(con, state); });
  std::vector<int> pointers;
  for (const Seen& p : seen_at_keys(con)) pointers.push_back(pointer_level(p));
  // Where the pointer stood when each key was pressed.
  EXPECT_EQ(pointers, (std::vector<int>{1, 4, 1, 2, 3, 4, 1, 1, 4}));
  // Fails if the level were stored only on Enter, because the state would then lag behind the
  // pointer.
  EXPECT_EQ(levels_at_key, pointers);
  // At the second key the pointer is at level 4, so in row 20. Position 7 of the string is column
  // 8, as strings count from 0 and columns from 1.
  EXPECT_EQ(seen_at_key(con, 1).row_fg(20).substr(7, 3), "AAA");
  EXPECT_EQ(state.level, 4);
  EXPECT_EQ(beeps(con.log()), 0);
  const Seen after = seen(con);
  // All four rows are checked, since the pointer visited each of them and must leave no trace.
  for (int level = 1; level <= 4; ++level) EXPECT_EQ(after.text_at(5 * level, 8, 10), "   ");
}

TEST(SkillSelection, OpensWithThePointerAtTheLevelInForce) {
  HeadlessConsole con;
  RunState state;
  // A level other than 1 is needed to tell a pointer that follows the state from one that always
  // starts at the top.
  state.level = 3;
  enter_from_menu(con);
  con.press(enter);
  play([&] { run_skill_selection(con, state); });
  EXPECT_EQ(pointer_level(seen_at_key(con, 0)), 3);
  EXPECT_EQ(state.level, 3);
}

TEST(SkillSelection, EveryOtherKeyBeepsOnceAndLeavesTheLevel) {
  // 0 and 5 lie just outside the valid digits. The last entry is an extended key whose second
  // character is the digit 1, which must not be taken for a jump to level 1.
  const std::vector<Key> others = {"0",
                                   "5",
                                   "a",
                                   "L",
                                   " ",
                                   "\x1b",
                                   "\n",
                                   extended_key(scan::left),
                                   extended_key(scan::right),
                                   extended_key(scan::page_up),
                                   extended_key(scan::page_down),
                                   extended_key(scan::home),
                                   extended_key(scan::end),
                                   Key{'\0', '1'}};
  for (const Key& other : others) {
    SCOPED_TRACE(testing::PrintToString(other));
    HeadlessConsole con;
    RunState state;
    // Starting at 2 makes a wrong move visible, whether it goes to level 1 or to level 4.
    state.level = 2;
    enter_from_menu(con);
    con.press({other, enter});
    play([&] { run_skill_selection(con, state); });
    EXPECT_EQ(beeps(con.log()), 1);
    EXPECT_EQ(state.level, 2);
    ASSERT_EQ(con.arrivals().size(), 2u);
    EXPECT_EQ(pointer_level(seen_at_key(con, 1)), 2);
  }
}

TEST(SkillSelection, KeysTypedWhileAKeyIsHandledAreDiscarded) {
  HeadlessConsole con;
  RunState state;
  enter_from_menu(con);
  con.press("x");
  con.type_ahead("4");
  // The level alone would not show that the 4 was dropped, since the later 2 replaces it. An
  // unread z would add a second beep, so the count of one proves the flush.
  con.type_ahead("z");
  con.press({"2", enter});
  play([&] { run_skill_selection(con, state); });
  EXPECT_EQ(state.level, 2);
  EXPECT_EQ(beeps(con.log()), 1);
}

}  // namespace
