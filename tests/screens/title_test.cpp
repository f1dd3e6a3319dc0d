#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/screens/watching_console.hpp"

namespace {

const std::string stars = "*****************";

TEST(Title, DrawsTheStarBoxWithTheCyanPanelAndTheTwoWords) {
  ScriptedConsole con;
  RunState state;
  show_title(con, state);

  const std::string text =
      "                                        \n"
      "           *****************            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *    VEXILAR    *            \n"
      "           *    TIRVEN     *            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *****************            \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "     GUESS THE SECRET LETTER CODE       \n"
      "          FREE SOFTWARE - MIT           \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  const std::string fg =
      "                                        \n"
      "           EEEEEEEEEEEEEEEEE            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           E    0000000    E            \n"
      "           E    000000     E            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           EEEEEEEEEEEEEEEEE            \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "     AAAAA AAA AAAAAA AAAAAA AAAA       \n"
      "          AAAA AAAAAAAA A AAA           \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  const std::string bg =
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n";
  EXPECT_EQ(con.screen_text(), text);
  EXPECT_EQ(con.screen_fg(), fg);
  EXPECT_EQ(con.screen_bg(), bg);
}

TEST(Title, CreditAndRightsLinesFillTheirColumnsInLightGreen) {
  ScriptedConsole con;
  RunState state;
  show_title(con, state);
  // Credit: 28 characters over columns 6 to 33; rights: 19 over columns 11 to 29.
  EXPECT_NE(con.text_at(15, 6, 6), " ");
  EXPECT_NE(con.text_at(15, 33, 33), " ");
  EXPECT_EQ(con.text_at(15, 1, 5) + con.text_at(15, 34, 40), spaces(12));
  EXPECT_EQ(con.fg_at(15, 6, 33), std::string(28, 'A'));
  EXPECT_NE(con.text_at(16, 11, 11), " ");
  EXPECT_NE(con.text_at(16, 29, 29), " ");
  EXPECT_EQ(con.text_at(16, 1, 10) + con.text_at(16, 30, 40), spaces(21));
  EXPECT_EQ(con.fg_at(16, 11, 29), std::string(19, 'A'));
}

TEST(Title, HoldsThePictureForAFixedPauseWithoutReadingKeys) {
  ScriptedConsole con;
  RunState state;
  con.type_ahead("x");
  show_title(con, state);
  EXPECT_EQ(con.log(), std::vector<std::string>{"pause 2000"});
  EXPECT_EQ(con.polls(), 0u);
  EXPECT_EQ(con.random_draws(), 0u);
  EXPECT_FALSE(con.screen().cursor_visible());
  EXPECT_EQ(con.screen().cursor_row(), 17);
  EXPECT_EQ(con.screen().foreground(), 10);
  EXPECT_EQ(con.screen().background(), 0);
}

// The start column of the gap on the top star row in a frame, 0 when whole.
int gap_column(const Picture& frame) {
  const std::size_t at = frame.text[2].find("   ", 11);
  if (at == std::string::npos || at > 25) return 0;
  EXPECT_EQ(frame.text[11].find("   ", 11), at) << "the bottom row moves with the top row";
  return static_cast<int>(at) + 1;
}

std::vector<int> gaps_seen(const WatchingConsole& con) {
  std::vector<int> gaps;
  for (const Picture& frame : con.frames) {
    if (const int column = gap_column(frame); column != 0) gaps.push_back(column);
  }
  return gaps;
}

TEST(Attract, GapSweepsRightToColumn26AndBackTo12DrawingOneRandomNumberPerPoll) {
  WatchingConsole con;
  RunState state;
  show_title(con, state);
  con.frames.clear();
  con.wait_polls(30);
  con.press("k");
  run_attract(con, state);

  std::vector<int> expected;
  for (int c = 12; c <= 26; ++c) expected.push_back(c);
  for (int c = 25; c >= 12; --c) expected.push_back(c);
  expected.insert(expected.end(), {13, 14});
  EXPECT_EQ(gaps_seen(con), expected);
  // Every poll blanks one gap, and every poll draws one number.
  EXPECT_EQ(con.random_draws(), expected.size());
  EXPECT_EQ(con.row_text(2), spaces(11) + stars + spaces(12));
  EXPECT_EQ(con.row_text(11), spaces(11) + stars + spaces(12));
  EXPECT_EQ(con.fg_at(2, 12, 28), std::string(17, 'E'));
  EXPECT_EQ(con.fg_at(11, 12, 28), std::string(17, 'E'));
  EXPECT_FALSE(con.keys_left());
}

TEST(Attract, ShowsThePromptUnderTheBoxAndIgnoresKeysTypedDuringTheTitle) {
  WatchingConsole con;
  RunState state;
  show_title(con, state);
  con.frames.clear();
  con.type_ahead("x");
  con.type_ahead(extended_key(scan::down));
  con.press("k");
  run_attract(con, state);

  EXPECT_EQ(con.row_text(22), spaces(11) + "_________________" + spaces(12));
  EXPECT_EQ(con.fg_at(22, 12, 28), std::string(17, '7'));
  EXPECT_EQ(con.bg_at(22, 12, 28), std::string(17, '0'));
  EXPECT_EQ(con.row_text(23), spaces(11) + " Press Something " + spaces(12));
  EXPECT_EQ(con.fg_at(23, 12, 28), std::string(17, '1'));
  EXPECT_EQ(con.bg_at(23, 12, 28), std::string(17, 'F'));
  // The typed keys were flushed: the pressed key ended the first poll.
  EXPECT_EQ(gaps_seen(con), std::vector<int>{12});
  EXPECT_EQ(con.random_draws(), 1u);
  EXPECT_FALSE(con.screen().cursor_visible());
}

TEST(Attract, AnExtendedKeyEndsTheAnimationAndIsConsumed) {
  WatchingConsole con;
  RunState state;
  show_title(con, state);
  con.frames.clear();
  con.wait_polls(3);
  con.press(extended_key(scan::up));
  run_attract(con, state);
  EXPECT_EQ(gaps_seen(con), (std::vector<int>{12, 13, 14, 15}));
  EXPECT_EQ(con.random_draws(), 4u);
  EXPECT_FALSE(con.keys_left());
}

}  // namespace
