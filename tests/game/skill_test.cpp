// Skill parameters per level and the drawing of a secret code from scripted
// random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "console/headless_console.hpp"
#include "game/game.hpp"

namespace {

// Checks the fixed parameters of the levels, then feeds new_code chosen random numbers and
// compares both the code and how many numbers it took. A number r from 0 up to but not including 1
// picks letter r times letter_count, rounded down and counted from A. The constant here is the
// largest double below 1, the top end of that range.
const double just_below_one = std::nextafter(1.0, 0.0);

// The last letter follows from the count: 10 letters from A end at J, 16 at P.
TEST(SkillParameters, EachLevelSetsLengthGuessesRangeAndColor) {
  const struct {
    int level, code_length, guesses_allowed, letter_count;
    char last_letter;
    int level_color;
  } levels[] = {
      {1, 3, 8, 10, 'J', 9},
      {2, 4, 10, 12, 'L', 10},
      {3, 5, 12, 14, 'N', 11},
      {4, 6, 14, 16, 'P', 12},
  };
  for (const auto& l : levels) {
    const SkillParameters p = skill_parameters(l.level);
    EXPECT_EQ(p.code_length, l.code_length) << l.level;
    EXPECT_EQ(p.guesses_allowed, l.guesses_allowed) << l.level;
    EXPECT_EQ(p.letter_count, l.letter_count) << l.level;
    EXPECT_EQ(p.last_letter, l.last_letter) << l.level;
    EXPECT_EQ(p.level_color, l.level_color) << l.level;
  }
}

TEST(NewCode, ARepeatedCandidateIsDrawnAgainWithAFreshNumber) {
  HeadlessConsole con;
  RunState state;
  state.level = 4;  // 16 letters, A to P
  // Leftovers of an earlier game, to show that new_code replaces the code and resets the other
  // two.
  state.game.code = "OLD";
  state.game.guesses_used = 9;
  state.game.gave_up = true;
  // P, P again (dropped), A, P (dropped), A (dropped), then B C D E.
  con.script_random(
      {just_below_one, just_below_one, 0.0, 0.999, 0.01, 1.5 / 16, 2.5 / 16, 3.0 / 16, 4.999 / 16});
  new_code(con, state);
  EXPECT_EQ(state.game.code, "PABCDE");
  // Six letters kept and three dropped. The value 3.0 / 16 lies exactly on a border and belongs to
  // the upper letter, D.
  EXPECT_EQ(con.draws().size(), 9u);
  EXPECT_EQ(state.game.guesses_used, 0);
  EXPECT_FALSE(state.game.gave_up);
}

TEST(NewCode, TheSameNumberTwiceCostsAThirdDrawForTheSecondLetter) {
  HeadlessConsole con;
  RunState state;
  state.level = 1;
  // With 10 letters these give F, F again, C and A, so the repeat costs one extra draw.
  con.script_random({0.55, 0.55, 0.25, 0.05});
  new_code(con, state);
  EXPECT_EQ(state.game.code, "FCA");
  EXPECT_EQ(con.draws().size(), 4u);
}

TEST(NewCode, TheEndsOfTheRandomRangeGiveAAndTheLastLetter) {
  for (int level = 1; level <= 4; ++level) {
    HeadlessConsole con;
    RunState state;
    state.level = level;
    const SkillParameters p = skill_parameters(level);
    con.script_random({just_below_one, 0.0});
    // Fills the remaining places with B, C and so on, which cannot clash with the two letters
    // already drawn: level 1 gets JAB.
    for (int i = 2; i < p.code_length; ++i) con.script_random({(i - 1 + 0.5) / p.letter_count});
    new_code(con, state);
    EXPECT_EQ(state.game.code.front(), p.last_letter) << level;
    EXPECT_EQ(state.game.code[1], 'A') << level;
    EXPECT_EQ(state.game.code.size(), static_cast<std::size_t>(p.code_length)) << level;
  }
}

TEST(NewCode, SeededCodesHoldDistinctLettersOfTheRangeOnly) {
  HeadlessConsole con;
  con.seed_random(37);
  for (int level = 1; level <= 4; ++level) {
    RunState state;
    state.level = level;
    const SkillParameters p = skill_parameters(level);
    for (int game = 0; game < 200; ++game) {
      new_code(con, state);
      const std::string& code = state.game.code;
      ASSERT_EQ(code.size(), static_cast<std::size_t>(p.code_length));
      // A set drops duplicates, so equal sizes mean that no letter occurs twice.
      EXPECT_EQ(std::set<char>(code.begin(), code.end()).size(), code.size()) << code;
      for (const char ch : code) EXPECT_TRUE(ch >= 'A' && ch <= p.last_letter) << code;
    }
  }
}

}  // namespace
