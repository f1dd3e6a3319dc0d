#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/screens/watching_console.hpp"

namespace {

const std::string rule(30, '=');

// Text of a whole row: content from column `from`, spaces elsewhere.
std::string row_with(int from, const std::string& content) {
  return spaces(from - 1) + content + spaces(40 - (from - 1) - static_cast<int>(content.size()));
}

TEST(MainMenu, FinishedScreenMatchesTheMenuTable) {
  WatchingConsole con;
  RunState state;
  con.press("P");
  run_main_menu(con, state);
  const Picture& shown = con.keys_read.at(0);

  struct Row {
    int row;
    int from;
    std::string text;
    std::string fg;
    std::string bg;
  };
  const std::vector<std::string> items = {"PLAY              ", "ADJUST SKILL LEVEL",
                                          "SEE YOUR SCORE    ", "INSTRUCTIONS      ",
                                          "QUIT              "};
  std::vector<Row> rows = {
      {4, 6, rule, std::string(30, 'A'), std::string(30, '0')},
      {5, 6, "      M A I N    M E N U", std::string(24, 'A'), std::string(24, '0')},
      {6, 6, rule, std::string(30, 'A'), std::string(30, '0')},
      {18, 6, rule, std::string(30, 'A'), std::string(30, '0')},
      {19, 15, "SELECT ONE:", std::string(11, 'A'), std::string(11, '0')},
      {20, 6, rule, std::string(30, 'A'), std::string(30, '0')},
  };
  for (int j = 0; j < 5; ++j) {
    const std::string letter = items[static_cast<std::size_t>(j)].substr(0, 1);
    rows.push_back({7 + 2 * j, 12, "___", "444", "000"});
    rows.push_back({8 + 2 * j, 12, " " + letter + "   " + items[static_cast<std::size_t>(j)],
                    "FFF" + std::string(20, 'B'), "444" + std::string(20, '0')});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(shown.text[static_cast<std::size_t>(r.row)], row_with(r.from, r.text));
    const auto from = static_cast<std::size_t>(r.from - 1);
    EXPECT_EQ(shown.fg[static_cast<std::size_t>(r.row)].substr(from, r.fg.size()), r.fg);
    std::string bg(40, '0');
    bg.replace(from, r.bg.size(), r.bg);
    EXPECT_EQ(shown.bg[static_cast<std::size_t>(r.row)], bg);
  }
  EXPECT_EQ(shown.text_at(12, 17, 34), "SEE YOUR SCORE    ");
  for (const int row : {1, 2, 3, 17, 21, 22, 23, 24, 25}) {
    EXPECT_EQ(shown.text[static_cast<std::size_t>(row)], spaces(40)) << row;
    EXPECT_EQ(shown.bg[static_cast<std::size_t>(row)], std::string(40, '0')) << row;
  }
  // While it waits, the block cursor stands two columns right of the colon.
  EXPECT_TRUE(shown.cursor_visible);
  EXPECT_EQ(shown.cursor_row, 19);
  EXPECT_EQ(shown.cursor_column, 27);
}

TEST(MainMenu, RisesFromTheBottomLineByLine) {
  WatchingConsole con;
  RunState state;
  con.press("P");
  run_main_menu(con, state);
  // Every scroll rewrites row 24's line one row higher, so the frames show
  // the first rule climbing from row 23 up to row 4.
  std::vector<Picture> seen = con.frames;
  seen.push_back(con.keys_read.at(0));
  std::vector<int> rule_rows;
  for (const Picture& frame : seen) {
    for (int row = 1; row <= 24; ++row) {
      if (frame.text[static_cast<std::size_t>(row)] == row_with(6, rule)) {
        if (rule_rows.empty() || rule_rows.back() != row) rule_rows.push_back(row);
        break;
      }
    }
  }
  ASSERT_FALSE(rule_rows.empty());
  EXPECT_EQ(rule_rows.front(), 24);
  EXPECT_EQ(rule_rows.back(), 4);
  for (std::size_t i = 1; i < rule_rows.size(); ++i) EXPECT_EQ(rule_rows[i], rule_rows[i - 1] - 1);
}

TEST(MainMenu, EachSelectionKeyInEitherCaseReturnsItsNumberAndIsEchoedAsTyped) {
  const std::vector<std::pair<std::string, int>> cases = {{"P", 1}, {"p", 1}, {"A", 2}, {"a", 2},
                                                          {"S", 3}, {"s", 3}, {"I", 4}, {"i", 4},
                                                          {"Q", 5}, {"q", 5}};
  for (const auto& [key, selection] : cases) {
    SCOPED_TRACE(key);
    ScriptedConsole con;
    RunState state;
    con.press(key);
    EXPECT_EQ(run_main_menu(con, state), selection);
    EXPECT_EQ(state.selection, selection);
    EXPECT_EQ(con.text_at(19, 27, 28), key + " ");
    EXPECT_EQ(con.fg_at(19, 27, 27), "A");
    EXPECT_EQ(con.beeps(), 0);
    EXPECT_FALSE(con.screen().cursor_visible());
    EXPECT_EQ(con.screen().foreground(), 10);
    EXPECT_EQ(con.screen().background(), 0);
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
    WatchingConsole con;
    RunState state;
    con.press({other, "s"});
    EXPECT_EQ(run_main_menu(con, state), 3);
    EXPECT_EQ(con.beeps(), 1);
    ASSERT_EQ(con.keys_read.size(), 2u);
    // The wrong key stands echoed while the menu waits again, cursor at column 27.
    const Picture& waiting = con.keys_read[1];
    EXPECT_EQ(waiting.text_at(19, 27, 26 + static_cast<int>(other.size())), other);
    EXPECT_TRUE(waiting.cursor_visible);
    EXPECT_EQ(waiting.cursor_column, 27);
  }
}

TEST(MainMenu, TheNextEchoOverwritesColumn27OnlySoAnArrowLeavesItsH) {
  ScriptedConsole con;
  RunState state;
  con.press({"x", extended_key(scan::up), "q"});
  EXPECT_EQ(run_main_menu(con, state), 5);
  EXPECT_EQ(con.beeps(), 2);
  EXPECT_EQ(con.text_at(19, 27, 29), "qH ");
}

TEST(MainMenu, KeysTypedBeforeTheMenuOrDuringABeepAreDiscarded) {
  ScriptedConsole con;
  RunState state;
  con.type_ahead("Q");
  con.press("x");
  con.type_ahead("A");
  con.press("i");
  EXPECT_EQ(run_main_menu(con, state), 4);
  EXPECT_EQ(con.beeps(), 1);
  EXPECT_FALSE(con.keys_left());
}

}  // namespace
