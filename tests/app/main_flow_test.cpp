#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "app/main_flow.hpp"
#include "console/random_source.hpp"
#include "tests/support/screen_text.hpp"

namespace {

const Key enter = "\r";
const Key esc = "\x1b";

bool is_menu(const Seen& p) { return p.text_at(19, 15, 25) == "SELECT ONE:"; }

// The pictures on view when the player answered a score table with this title.
std::vector<Seen> score_tables(const HeadlessConsole& con, const std::string& title) {
  std::vector<Seen> found;
  for (const Seen& p : seen_at_keys(con)) {
    if (p.row_text(3).find(title) != std::string::npos ||
        p.row_text(5).find(title) != std::string::npos) {
      found.push_back(p);
    }
  }
  return found;
}

// Played and won as the score table shows them on a level row.
std::string counts(const Seen& p, int row) { return p.text_at(row, 12, 29); }
std::string field(long played, long won) {
  const std::string p = std::to_string(played);
  const std::string w = std::to_string(won);
  return spaces(9 - static_cast<int>(p.size())) + p + spaces(9 - static_cast<int>(w.size())) + w;
}

TEST(MainFlow, QuittingAtOnceShowsAZeroFinalScoreThenABlankBlueScreenThenHandsOver) {
  HeadlessConsole con;
  con.press({"x", "Q", " "});
  run_program(con);

  const std::vector<Seen> finals = score_tables(con, " FINAL SCORE ");
  ASSERT_EQ(finals.size(), 1u);
  for (const int row : {9, 11, 13, 15}) EXPECT_EQ(counts(finals[0], row), field(0, 0)) << row;
  EXPECT_EQ(finals[0].text_at(18, 7, 29), "TOTALS:      0        0");

  // The last frame, shown as the program hands over.
  const Seen last = Seen(con.on_view());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(last.row_text(row), spaces(40)) << row;
    EXPECT_EQ(last.row_fg(row), std::string(40, '7')) << row;
    EXPECT_EQ(last.row_bg(row), std::string(40, '1')) << row;
  }
  EXPECT_FALSE(last.cursor().visible);
  EXPECT_EQ(sounds(con.log()), std::vector<std::string>{"hand_over RETURN"});
  EXPECT_FALSE(con.keys_left());
  // The next text, from what takes over the screen, starts at the top left.
  const NextText next = next_text(con);
  EXPECT_EQ(next.row, 1);
  EXPECT_EQ(next.column, 1);
}

TEST(MainFlow, StartsWithTheTitlePauseAndSeedsFromTheSecondsOfTheTime) {
  for (const auto& [time, seed] : std::vector<std::pair<std::string, unsigned>>{
           {"07:08:42", 42}, {"23:59:07", 7}, {"00:00:00", 0}, {"12:34:59", 59}}) {
    HeadlessConsole con;
    con.set_time_of_day(time);
    con.press({"x", "Q", " "});
    run_program(con);
    // Every number the run drew comes from the stream with that seed.
    RandomSource stream(seed);
    ASSERT_FALSE(con.draws().empty());
    for (const double drawn : con.draws()) EXPECT_EQ(drawn, stream.next()) << time;
    // Its first wait is the title's pause; before it, only frames held to be seen.
    const auto first_rest = std::find_if(con.log().begin(), con.log().end(),
                                         [](const std::string& e) { return e != "rest 16"; });
    ASSERT_NE(first_rest, con.log().end());
    EXPECT_EQ(*first_rest, "rest 2000");
    EXPECT_TRUE(con.arrivals().empty() ||
                con.arrivals()[0].log_entries >
                    static_cast<std::size_t>(first_rest - con.log().begin()));
  }
}

TEST(MainFlow, TheMenuComesBackAfterSelections1To4AndNeverAfterQuit) {
  HeadlessConsole con;
  con.press({"x", "a", enter, "s", " ", "i", esc, "p", esc, " ", "q", " "});
  run_program(con);
  std::vector<std::string> menu_answers;
  const std::vector<Seen> at_keys = seen_at_keys(con);
  for (std::size_t i = 0; i < at_keys.size(); ++i) {
    if (is_menu(at_keys[i])) menu_answers.push_back(con.arrivals()[i].key);
  }
  EXPECT_EQ(menu_answers, (std::vector<std::string>{"a", "s", "i", "p", "q"}));
  EXPECT_FALSE(is_menu(at_keys.back()));
  EXPECT_EQ(con.log().back(), "hand_over RETURN");
  EXPECT_FALSE(con.keys_left());
}

TEST(MainFlow, StatisticsAndTheSkillLevelCarryAcrossGames) {
  HeadlessConsole con;
  // The attract poll draws one number; the first code, at level 1, is then A B C.
  con.script_random({0.5, 0.05, 0.15, 0.25});
  con.press("x");
  con.press(std::vector<Key>{"p", "a", "b", "c", enter, " "});  // won at level 1
  con.press(std::vector<Key>{"a", "2", enter});
  con.press(std::vector<Key>{"p", esc, " "});  // given up at level 2
  con.press(std::vector<Key>{"s", " "});
  con.press(std::vector<Key>{"p", esc, " "});  // level 2 still in force
  con.press(std::vector<Key>{"q", " "});
  run_program(con);

  const std::vector<Seen> current = score_tables(con, " CURRENT SCORE ");
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(counts(current[0], 11), field(1, 1));
  EXPECT_EQ(counts(current[0], 13), field(1, 0));
  EXPECT_EQ(counts(current[0], 15), field(0, 0));

  const std::vector<Seen> finals = score_tables(con, " FINAL SCORE ");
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
