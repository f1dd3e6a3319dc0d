#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/screens/watching_console.hpp"

namespace {

// Row texts of a whole table; rows not given are blank.
using Rows = std::vector<std::pair<int, std::string>>;

void expect_rows(const WatchingConsole& con, const Rows& rows) {
  const Picture& shown = con.keys_read.back();
  for (int row = 1; row <= 25; ++row) {
    std::string expected = spaces(40);
    for (const auto& [r, text] : rows) {
      if (r == row) expected = text + spaces(40 - static_cast<int>(text.size()));
    }
    EXPECT_EQ(shown.text[static_cast<std::size_t>(row)], expected) << "row " << row;
  }
}

// Colours of the cells from column `from` on, blue background everywhere else.
void expect_colours(const WatchingConsole& con, int row, int from, const std::string& fg, char bg) {
  const Picture& shown = con.keys_read.back();
  const auto r = static_cast<std::size_t>(row);
  EXPECT_EQ(shown.fg[r].substr(static_cast<std::size_t>(from - 1), fg.size()), fg) << "row " << row;
  std::string expected_bg(40, '1');
  expected_bg.replace(static_cast<std::size_t>(from - 1), fg.size(), std::string(fg.size(), bg));
  EXPECT_EQ(shown.bg[r], expected_bg) << "row " << row;
}

RunState some_games(int selection) {
  RunState state;
  state.selection = selection;
  state.stats.played = {0, 3, 12, 0, 100000};
  state.stats.won = {0, 1, 5, 0, 99999};
  return state;
}

TEST(ScoreTable, CurrentScoreShowsTheCountsRightAlignedWithoutTotals) {
  WatchingConsole con;
  RunState state = some_games(3);
  con.press("k");
  show_score_table(con, state);
  expect_rows(con, {{4, "           _______________"},
                    {5, "            CURRENT SCORE "},
                    {8, "       Skill    Games     Games"},
                    {9, "       Level    Played     Won"},
                    {11, "         1         3        1"},
                    {13, "         2        12        5"},
                    {15, "         3         0        0"},
                    {17, "         4    100000    99999"},
                    {20, "            _____________"},
                    {21, "             HIT ANY KEY "}});
  expect_colours(con, 4, 12, std::string(15, '6'), '1');
  expect_colours(con, 5, 12, std::string(15, '0'), '6');
  expect_colours(con, 8, 8, std::string(24, 'E'), '1');
  expect_colours(con, 9, 8, std::string(23, 'E'), '1');
  for (const int row : {11, 13, 15, 17}) expect_colours(con, row, 9, std::string(21, 'B'), '1');
  expect_colours(con, 20, 13, std::string(13, '6'), '1');
  expect_colours(con, 21, 13, std::string(13, '0'), '6');
  EXPECT_EQ(con.screen().foreground(), 7);
  EXPECT_EQ(con.screen().background(), 1);
  EXPECT_FALSE(con.screen().cursor_visible());
}

TEST(ScoreTable, FinalScoreAddsTheDashLineAndTotals) {
  WatchingConsole con;
  RunState state = some_games(5);
  con.press(extended_key(scan::end));
  show_score_table(con, state);
  expect_rows(con, {{2, "            _____________"},
                    {3, "             FINAL SCORE "},
                    {6, "       Skill    Games     Games"},
                    {7, "       Level    Played     Won"},
                    {9, "         1         3        1"},
                    {11, "         2        12        5"},
                    {13, "         3         0        0"},
                    {15, "         4    100000    99999"},
                    {17, "      -------------------------"},
                    {18, "      TOTALS: 100015   100005"},
                    {21, "            _____________"},
                    {22, "             HIT ANY KEY "}});
  expect_colours(con, 2, 13, std::string(13, '6'), '1');
  expect_colours(con, 3, 13, std::string(13, '0'), '6');
  expect_colours(con, 17, 7, std::string(25, 'B'), '1');
  expect_colours(con, 18, 7, std::string(23, 'B'), '1');
  expect_colours(con, 22, 13, std::string(13, '0'), '6');
  EXPECT_FALSE(con.keys_left());
}

TEST(ScoreTable, WithNoGamesEveryCountIsAZeroInColumns20And29) {
  WatchingConsole con;
  RunState state;
  state.selection = 5;
  con.press("k");
  show_score_table(con, state);
  const Picture& shown = con.keys_read.back();
  for (const int row : {9, 11, 13, 15, 18}) {
    EXPECT_EQ(shown.text_at(row, 14, 29), "      0        0") << row;
  }
  EXPECT_EQ(shown.text_at(18, 7, 13), "TOTALS:");
}

TEST(ScoreTable, KeysTypedBeforeHitAnyKeyIsShownAreDiscarded) {
  for (const int selection : {3, 5}) {
    WatchingConsole con;
    RunState state;
    state.selection = selection;
    const int label_row = selection == 3 ? 21 : 22;
    con.type_ahead("x");
    con.type_ahead(extended_key(scan::up));
    con.press(" ");
    show_score_table(con, state);
    ASSERT_EQ(con.keys_read.size(), 3u);
    // The typed keys were read by the flush, before the label appeared.
    EXPECT_EQ(con.keys_read[0].text_at(label_row, 13, 25), spaces(13));
    EXPECT_EQ(con.keys_read[1].text_at(label_row, 13, 25), spaces(13));
    EXPECT_EQ(con.keys_read[0].text_at(label_row - 1, 13, 25), "_____________");
    EXPECT_EQ(con.keys_read[2].text_at(label_row, 13, 25), " HIT ANY KEY ");
    EXPECT_FALSE(con.keys_left());
  }
}

}  // namespace
