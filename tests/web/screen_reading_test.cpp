// What a screen reader hears of the real screens: the game's own procedures
// draw on the headless console, whose core shows a frame where the page
// shows one (at every poll and every sound, and when a cell that changed is
// about to change again), and the narrator hears each; the words expected
// are the screens' own texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/main_flow.hpp"
#include "game/game.hpp"
#include "screens/screens.hpp"
#include "tests/support/screen_text.hpp"
#include "web/screen_reading.hpp"

namespace {

const Key enter_key = "\r";
const Key escape_key = "\x1B";

// What the narrator said of each frame the console was shown, in order.
std::vector<std::string> heard(const HeadlessConsole& con) {
  ScreenNarrator narrator;
  std::vector<std::string> said;
  for (const ShownFrame& frame : con.frames()) {
    std::string words = narrator.announce(frame.cells);
    if (!words.empty()) said.push_back(std::move(words));
  }
  return said;
}

// All heard from the index first on, in one line: where one frame ends and
// the next begins follows the frames rule, not the words.
std::string heard_from(const std::vector<std::string>& heard, std::size_t first) {
  std::string all;
  for (std::size_t i = first; i < heard.size(); ++i) all += (all.empty() ? "" : " ") + heard[i];
  return all;
}

void script_code(HeadlessConsole& con, int level, const std::string& code) {
  const int letters = skill_parameters(level).letter_count;
  for (const char c : code) con.script_random({(c - 'A' + 0.5) / letters});
}

void press_letters(HeadlessConsole& con, const std::string& letters) {
  for (const char c : letters) con.press(Key(1, c));
}

TEST(ScreenReading, TheTitleIsHeardOnceAndItsBorderRunsInSilence) {
  HeadlessConsole con;
  RunState state;
  show_title(con, state);
  init_run_state(con, state);
  con.wait_rests(60);  // two sweeps of the border
  con.press(" ");
  play([&] { run_attract(con, state); });
  const std::vector<std::string> said = heard(con);
  ASSERT_EQ(said.size(), 2U);
  EXPECT_EQ(said[0].rfind("VEXILAR TIRVEN. ", 0), 0U) << said[0];
  EXPECT_EQ(said[1], "Press Something.");
}

TEST(ScreenReading, TheMenuIsHeardWholeOnceAndNotAgainAfterAWrongKey) {
  HeadlessConsole con;
  RunState state;
  con.press("x");
  con.press("P");
  play([&] { run_main_menu(con, state); });
  const std::vector<std::string> said = heard(con);
  EXPECT_EQ(said, std::vector<std::string>{
                      "MAIN MENU. P: PLAY. A: ADJUST SKILL LEVEL. S: SEE YOUR SCORE. "
                      "I: INSTRUCTIONS. Q: QUIT. SELECT ONE:"});
}

TEST(ScreenReading, TheSkillLevelsAndEachLevelPointedAt) {
  HeadlessConsole con;
  RunState state;
  con.press(extended_key(scan::down));
  con.press("4");
  con.press(enter_key);
  play([&] { run_skill_selection(con, state); });
  const std::vector<std::string> said = heard(con);
  EXPECT_EQ(heard_from(said, 0),
            "VEXILAR TIRVEN SKILL LEVELS. SELECT BY NUMBER AND RETURN. Level 1: Code Length: 3, "
            "# of Guesses: 8, Letter Range: A-J. Level 2: Code Length: 4, # of Guesses: 10, "
            "Letter Range: A-L. Level 4: Code Length: 6, # of Guesses: 14, Letter Range: A-P.");
}

// A whole game: the board, each letter and its slot, a slot emptied, each
// guess with its clues, and the end with the code.
TEST(ScreenReading, AGameIsHeardLetterByLetterAndGuessByGuess) {
  struct Case {
    int level;
    std::string code;
    std::string heard;  // after the board
    bool give_up;
  };
  const std::vector<Case> cases = {
      {1, "JAE",
       "A in slot 1. B in slot 2. C in slot 3. Guess 1: A B C. Results: R. J in slot 1. A in "
       "slot 2. E in slot 3. Guess 2: J A E. Results: C C C. YOU GOT IT!! The code: J A E. "
       "(HIT ANY KEY)",
       false},
      {4, "PONMLK",
       "A in slot 1. B in slot 2. slot 2 empty. THE ANSWER WAS: P O N M L K. (HIT ANY KEY)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    HeadlessConsole con;
    RunState state;
    state.level = c.level;
    script_code(con, c.level, c.code);
    if (c.give_up) {
      press_letters(con, "AB");
      con.press(extended_key(scan::left));
      con.press(" ");
      con.press(escape_key);
    } else {
      press_letters(con, "ABC");
      con.press(enter_key);
      press_letters(con, c.code);
      con.press(enter_key);
    }
    con.press(" ");
    play([&] { play_game(con, state); });
    const std::vector<std::string> said = heard(con);
    ASSERT_FALSE(said.empty());
    const std::string board[] = {
        "", "The board, SKILL LEVEL ONE: code length 3, 8 guesses. LETTER RANGE A THRU J.", "", "",
        "The board, SKILL LEVEL FOUR: code length 6, 14 guesses. LETTER RANGE A THRU P."};
    EXPECT_EQ(said[0], board[c.level] + " Press <ESC> if you give up.");
    EXPECT_EQ(heard_from(said, 1), c.heard);
  }
}

TEST(ScreenReading, TheScoreTablesWithTheirCounts) {
  HeadlessConsole con;
  RunState state;
  state.stats.played[2] = 12;
  state.stats.won[2] = 5;
  state.selection = 3;
  con.press(" ");
  play([&] { show_score_table(con, state); });
  state.selection = 5;
  con.press(" ");
  play([&] { show_score_table(con, state); });
  const std::vector<std::string> said = heard(con);
  const std::string levels =
      "Skill level 1: games played 0, games won 0. Skill level 2: games played 12, games won 5. "
      "Skill level 3: games played 0, games won 0. Skill level 4: games played 0, games won 0.";
  EXPECT_EQ(said,
            (std::vector<std::string>{
                "CURRENT SCORE. " + levels + " HIT ANY KEY",
                "FINAL SCORE. " + levels + " TOTALS: games played 12, games won 5. HIT ANY KEY"}));
}

TEST(ScreenReading, EachPageOfTheInstructionsOnceAsItComes) {
  HeadlessConsole con;
  RunState state;
  init_run_state(con, state);
  con.press(extended_key(scan::page_down));
  con.press("x");  // beeps and draws the same page again: nothing new to hear
  con.press(extended_key(scan::end));
  con.press(extended_key(scan::page_up));
  con.press(escape_key);
  play([&] { show_instructions(con, state); });
  const std::vector<std::string> said = heard(con);
  ASSERT_EQ(said.size(), 4U);
  EXPECT_EQ(said[0].rfind("VEXILAR TIRVEN INSTRUCTIONS. PgUp, PgDn page through text. "
                          "<ESC> returns to the menu. IN THIS GAME, THE COMPUTER GENERATES "
                          "A RANDOM LETTER CODE, AND YOU TRY TO GUESS IT.",
                          0),
            0U)
      << said[0];
  EXPECT_EQ(said[1].rfind("'A F D C', THE COMPUTER WOULD PRINT OUT 'C R'--THE 'C'", 0), 0U)
      << said[1];
  EXPECT_EQ(said[2],
            "AND 'B' WERE THE CORRECT LETTERS. THAT'S THE ONLY HINT YOU GET. THE REST IS A "
            "MATTER OF LOGIC AND PRACTICE. GOOD LUCK PLAYING VEXILAR TIRVEN!");
  EXPECT_NE(said[3].find("ENTER 'A B X' OR 'A B empty' TO SEE IF 'A'"), std::string::npos)
      << said[3];
}

TEST(ScreenReading, RowsAreUnicodeWithTheMarksAsWordsAndNoRules) {
  TextScreen screen;
  screen.move_cursor(1, 1);
  screen.print_text(" 1  A \xFE C");
  screen.move_cursor(2, 6);
  screen.print_text("==============================");
  screen.move_cursor(3, 1);
  screen.print_text("\x01 \xB3\x82");
  EXPECT_EQ(spoken_row(screen.cells(), 1), " 1  A empty C");
  EXPECT_EQ(spoken_row(screen.cells(), 2), "");
  EXPECT_EQ(spoken_row(screen.cells(), 3), "\u263A \u2502\u00E9");
  EXPECT_EQ(spoken_row(screen.cells(), 4), "");
}

}  // namespace
