#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/screens/watching_console.hpp"

namespace {

const Key enter = "\r";

// The console as the main menu leaves it: light green on black.
void enter_from_menu(ScriptedConsole& con) {
  con.set_colors(10, 0);
  con.clear_screen();
  con.print_text("old menu");
}

// The level whose pointer "==>" stands in columns 8 to 10 of a picture; 0 when none.
int pointer_level(const Picture& p) {
  int found = 0;
  for (int level = 1; level <= 4; ++level) {
    if (p.text_at(5 * level, 8, 10) == "==>") found = found == 0 ? level : -1;
  }
  return found;
}

TEST(SkillSelection, FinishedScreenShowsTheFourLevelsInTheBlueFrame) {
  ScriptedConsole con;
  RunState state;
  enter_from_menu(con);
  con.press(enter);
  run_skill_selection(con, state);

  EXPECT_EQ(con.row_text(1), "  " + std::string("    VEXILAR TIRVEN SKILL LEVELS    ") + "   ");
  EXPECT_EQ(con.row_text(24), "  " + std::string("    SELECT BY NUMBER AND RETURN    ") + "   ");
  for (const int row : {1, 24}) {
    EXPECT_EQ(con.fg_at(row, 3, 37), std::string(35, 'F'));
    EXPECT_EQ(con.bg_at(row, 3, 37), std::string(35, '1'));
  }
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(con.bg_at(row, 1, 3), "001") << row;
    EXPECT_EQ(con.bg_at(row, 37, 40), "1000") << row;
  }
  EXPECT_EQ(con.row_text(25), spaces(40));

  struct Level {
    int level;
    std::string length, guesses, range;  // columns 12 onwards of the three block rows
  };
  const std::vector<Level> levels = {
      {1, "    Code Length:  3 ", " 1  # of Guesses: 8 ", "    Letter Range: A-J"},
      {2, "    Code Length:  4 ", " 2  # of Guesses: 10 ", "    Letter Range: A-L"},
      {3, "    Code Length:  5 ", " 3  # of Guesses: 12 ", "    Letter Range: A-N"},
      {4, "    Code Length:  6 ", " 4  # of Guesses: 14 ", "    Letter Range: A-P"},
  };
  for (const Level& l : levels) {
    SCOPED_TRACE("level " + std::to_string(l.level));
    const int top = 5 * l.level - 1;
    const std::string swatch_bg(3, static_cast<char>('0' + l.level));
    const char text_fg = "9ABC"[l.level - 1];
    const std::vector<std::string> texts = {l.length, l.guesses, l.range};
    for (int i = 0; i < 3; ++i) {
      const std::string& text = texts[static_cast<std::size_t>(i)];
      const int row = top + i;
      const int last = 11 + static_cast<int>(text.size());
      EXPECT_EQ(con.text_at(row, 12, last), text);
      EXPECT_EQ(con.text_at(row, 4, 11) + con.text_at(row, last + 1, 36), spaces(8 + 36 - last));
      EXPECT_EQ(con.bg_at(row, 12, 14), swatch_bg);
      EXPECT_EQ(con.fg_at(row, 12, 14), "FFF");
      EXPECT_EQ(con.fg_at(row, 15, last),
                std::string(static_cast<std::size_t>(last - 14), text_fg));
      EXPECT_EQ(con.bg_at(row, 15, last), std::string(static_cast<std::size_t>(last - 14), '0'));
    }
  }
  // The pointer is gone after Enter; the level stays.
  EXPECT_EQ(con.text_at(5, 8, 10), "   ");
  EXPECT_EQ(state.level, 1);
  EXPECT_EQ(con.screen().foreground(), 10);
  EXPECT_EQ(con.screen().background(), 0);
  EXPECT_FALSE(con.screen().cursor_visible());
}

TEST(SkillSelection, ArrowsWrapDigitsJumpAndEveryMoveIsStoredAtOnce) {
  WatchingConsole con;
  RunState state;
  enter_from_menu(con);
  con.press({extended_key(scan::up), extended_key(scan::down), extended_key(scan::down), "3",
             extended_key(scan::down), extended_key(scan::down), "1", extended_key(scan::up),
             enter});
  std::vector<int> levels_at_key;
  con.on_key = [&] { levels_at_key.push_back(state.level); };
  run_skill_selection(con, state);
  std::vector<int> pointers;
  for (const Picture& p : con.keys_read) pointers.push_back(pointer_level(p));
  // Where the pointer stood when each key was pressed.
  EXPECT_EQ(pointers, (std::vector<int>{1, 4, 1, 2, 3, 4, 1, 1, 4}));
  EXPECT_EQ(levels_at_key, pointers);
  EXPECT_EQ(con.keys_read[1].fg[20].substr(7, 3), "AAA");
  EXPECT_EQ(state.level, 4);
  EXPECT_EQ(con.beeps(), 0);
  for (int level = 1; level <= 4; ++level) EXPECT_EQ(con.text_at(5 * level, 8, 10), "   ");
}

TEST(SkillSelection, OpensWithThePointerAtTheLevelInForce) {
  WatchingConsole con;
  RunState state;
  state.level = 3;
  enter_from_menu(con);
  con.press(enter);
  run_skill_selection(con, state);
  EXPECT_EQ(pointer_level(con.keys_read.at(0)), 3);
  EXPECT_EQ(state.level, 3);
}

TEST(SkillSelection, EveryOtherKeyBeepsOnceAndLeavesTheLevel) {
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
    WatchingConsole con;
    RunState state;
    state.level = 2;
    enter_from_menu(con);
    con.press({other, enter});
    run_skill_selection(con, state);
    EXPECT_EQ(con.beeps(), 1);
    EXPECT_EQ(state.level, 2);
    ASSERT_EQ(con.keys_read.size(), 2u);
    EXPECT_EQ(pointer_level(con.keys_read[1]), 2);
  }
}

TEST(SkillSelection, KeysTypedWhileAKeyIsHandledAreDiscarded) {
  ScriptedConsole con;
  RunState state;
  enter_from_menu(con);
  con.press("x");
  con.type_ahead("4");
  con.type_ahead("z");
  con.press({"2", enter});
  run_skill_selection(con, state);
  EXPECT_EQ(state.level, 2);
  EXPECT_EQ(con.beeps(), 1);
}

}  // namespace
