#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_flow.hpp"
#include "tests/screens/watching_console.hpp"

namespace {

const Key enter = "\r";
const Key esc = "\x1b";

bool is_menu(const Picture& p) { return p.text_at(19, 15, 25) == "SELECT ONE:"; }

// The pictures on view when the player answered a score table with this title.
std::vector<Picture> score_tables(const WatchingConsole& con, const std::string& title) {
  std::vector<Picture> found;
  for (const Picture& p : con.keys_read) {
    if (p.text[3].find(title) != std::string::npos || p.text[5].find(title) != std::string::npos) {
      found.push_back(p);
    }
  }
  return found;
}

// Played and won as the score table shows them on a level row.
std::string counts(const Picture& p, int row) { return p.text_at(row, 12, 29); }
std::string field(long played, long won) {
  const std::string p = std::to_string(played);
  const std::string w = std::to_string(won);
  return spaces(9 - static_cast<int>(p.size())) + p + spaces(9 - static_cast<int>(w.size())) + w;
}

std::vector<std::string> without_pauses(const std::vector<std::string>& log) {
  std::vector<std::string> kept;
  for (const std::string& entry : log) {
    if (entry.rfind("pause ", 0) != 0) kept.push_back(entry);
  }
  return kept;
}

TEST(MainFlow, QuittingAtOnceShowsAZeroFinalScoreThenABlankBlueScreenThenHandsOver) {
  WatchingConsole con;
  con.press({"x", "Q", " "});
  run_program(con);

  const std::vector<Picture> finals = score_tables(con, " FINAL SCORE ");
  ASSERT_EQ(finals.size(), 1u);
  for (const int row : {9, 11, 13, 15}) EXPECT_EQ(counts(finals[0], row), field(0, 0)) << row;
  EXPECT_EQ(finals[0].text_at(18, 7, 29), "TOTALS:      0        0");

  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(con.row_text(row), spaces(40)) << row;
    EXPECT_EQ(con.row_fg(row), std::string(40, '7')) << row;
    EXPECT_EQ(con.row_bg(row), std::string(40, '1')) << row;
  }
  EXPECT_EQ(con.screen().cursor_row(), 1);
  EXPECT_EQ(con.screen().cursor_column(), 1);
  EXPECT_FALSE(con.screen().cursor_visible());
  EXPECT_EQ(without_pauses(con.log()), std::vector<std::string>{"hand_over RETURN"});
  EXPECT_EQ(con.handed_over_to(), "RETURN");
  EXPECT_FALSE(con.keys_left());
}

TEST(MainFlow, StartsWithTheTitlePauseAndSeedsFromTheSecondsOfTheTime) {
  for (const auto& [time, seed] : std::vector<std::pair<std::string, unsigned>>{
           {"07:08:42", 42}, {"23:59:07", 7}, {"00:00:00", 0}, {"12:34:59", 59}}) {
    WatchingConsole con;
    con.set_time_of_day(time);
    con.press({"x", "Q", " "});
    run_program(con);
    EXPECT_EQ(con.seeds(), std::vector<unsigned>{seed}) << time;
    EXPECT_EQ(con.log().front(), "pause 2000");
  }
}

TEST(MainFlow, TheMenuComesBackAfterSelections1To4AndNeverAfterQuit) {
  WatchingConsole con;
  con.press({"x", "a", enter, "s", " ", "i", esc, "p", esc, " ", "q", " "});
  run_program(con);
  std::vector<std::string> menu_answers;
  for (const Picture& p : con.keys_read) {
    if (is_menu(p)) menu_answers.push_back(p.key);
  }
  EXPECT_EQ(menu_answers, (std::vector<std::string>{"a", "s", "i", "p", "q"}));
  EXPECT_FALSE(is_menu(con.keys_read.back()));
  EXPECT_EQ(con.log().back(), "hand_over RETURN");
  EXPECT_FALSE(con.keys_left());
}

TEST(MainFlow, StatisticsAndTheSkillLevelCarryAcrossGames) {
  WatchingConsole con;
  // The attract poll draws one number; the first code, at level 1, is then A B C.
  con.script_random({0.5, 0.05, 0.15, 0.25});
  con.press("x");
  con.press({"p", "a", "b", "c", enter, " "});  // won at level 1
  con.press(std::vector<Key>{"a", "2", enter});
  con.press(std::vector<Key>{"p", esc, " "});  // given up at level 2
  con.press(std::vector<Key>{"s", " "});
  con.press(std::vector<Key>{"p", esc, " "});  // level 2 still in force
  con.press(std::vector<Key>{"q", " "});
  run_program(con);

  const std::vector<Picture> current = score_tables(con, " CURRENT SCORE ");
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(counts(current[0], 11), field(1, 1));
  EXPECT_EQ(counts(current[0], 13), field(1, 0));
  EXPECT_EQ(counts(current[0], 15), field(0, 0));

  const std::vector<Picture> finals = score_tables(con, " FINAL SCORE ");
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(counts(finals[0], 9), field(1, 1));
  EXPECT_EQ(counts(finals[0], 11), field(2, 0));
  EXPECT_EQ(counts(finals[0], 13), field(0, 0));
  EXPECT_EQ(counts(finals[0], 15), field(0, 0));
  EXPECT_EQ(finals[0].text_at(18, 7, 29), "TOTALS:" + spaces(6) + "3" + spaces(8) + "1");
  EXPECT_EQ(con.log().back(), "hand_over RETURN");
  EXPECT_FALSE(con.keys_left());
}

}  // namespace
