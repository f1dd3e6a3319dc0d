// What a screen reader hears of the real screens: the game's own procedures
// draw on a scripted console that hears each frame where the page shows one
// (at every poll and every sound, and when a cell that changed is about to
// change again); the words expected are the screens' own texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_flow.hpp"
#include "game/game.hpp"
#include "screens/screens.hpp"
#include "tests/support/scripted_console.hpp"
#include "web/screen_reading.hpp"

namespace {

const Key enter_key = "\r";
const Key escape_key = "\x1B";

class HearingConsole : public ScriptedConsole {
 public:
  Key read_key() override {
    hear();
    return ScriptedConsole::read_key();
  }
  void beep() override {
    hear();
    ScriptedConsole::beep();
  }
  void tone(int hz, int ticks) override {
    hear();
    ScriptedConsole::tone(hz, ticks);
  }
  void pause(int milliseconds) override {
    hear();
    ScriptedConsole::pause(milliseconds);
  }

  std::vector<std::string> heard;

  // All heard from the index first on, in one line: where one frame ends and
  // the next begins follows the frames rule, not the words.
  std::string heard_from(std::size_t first) const {
    std::string all;
    for (std::size_t i = first; i < heard.size(); ++i) all += (all.empty() ? "" : " ") + heard[i];
    return all;
  }

 private:
  // The frames held since the last wait, then the screen as it stands.
  void hear() {
    for (const ScreenFrame& frame : screen_.take_held_frames()) hear(frame.cells);
    hear(screen_.cells());
    screen_.mark_shown();
  }
  void hear(const ScreenCells& cells) {
    const std::string said = narrator_.announce(cells);
    if (!said.empty()) heard.push_back(said);
  }

  ScreenNarrator narrator_;
};

void script_code(ScriptedConsole& con, int level, const std::string& code) {
  const int letters = skill_parameters(level).letter_count;
  for (const char c : code) con.script_random({(c - 'A' + 0.5) / letters});
}

void press_letters(ScriptedConsole& con, const std::string& letters) {
  for (const char c : letters) con.press(Key(1, c));
}

TEST(ScreenReading, TheTitleIsHeardOnceAndItsBorderRunsInSilence) {
  HearingConsole con;
  RunState state;
  show_title(con, state);
  init_run_state(con, state);
  con.wait_polls(60);  // two sweeps of the border
  con.press(" ");
  run_attract(con, state);
  ASSERT_EQ(con.heard.size(), 2U);
  EXPECT_EQ(con.heard[0].rfind("VEXILAR TIRVEN. ", 0), 0U) << con.heard[0];
  EXPECT_EQ(con.heard[1], "Press Something.");
}

TEST(ScreenReading, TheMenuIsHeardWholeOnceAndNotAgainAfterAWrongKey) {
  HearingConsole con;
  RunState state;
  con.press("x");
  con.press("P");
  run_main_menu(con, state);
  EXPECT_EQ(con.heard, std::vector<std::string>{
                           "MAIN MENU. P: PLAY. A: ADJUST SKILL LEVEL. S: SEE YOUR SCORE. "
                           "I: INSTRUCTIONS. Q: QUIT. SELECT ONE:"});
}

TEST(ScreenReading, TheSkillLevelsAndEachLevelPointedAt) {
  HearingConsole con;
  RunState state;
  con.press(extended_key(scan::down));
  con.press("4");
  con.press(enter_key);
  run_skill_selection(con, state);
  EXPECT_EQ(con.heard_from(0),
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
    HearingConsole con;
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
    play_game(con, state);
    ASSERT_FALSE(con.heard.empty());
    const std::string board[] = {
        "", "The board, SKILL LEVEL ONE: code length 3, 8 guesses. LETTER RANGE A THRU J.", "", "",
        "The board, SKILL LEVEL FOUR: code length 6, 14 guesses. LETTER RANGE A THRU P."};
    EXPECT_EQ(con.heard[0], board[c.level] + " Press <ESC> if you give up.");
    EXPECT_EQ(con.heard_from(1), c.heard);
  }
}

TEST(ScreenReading, TheScoreTablesWithTheirCounts) {
  HearingConsole con;
  RunState state;
  state.stats.played[2] = 12;
  state.stats.won[2] = 5;
  state.selection = 3;
  con.press(" ");
  show_score_table(con, state);
  state.selection = 5;
  con.press(" ");
  show_score_table(con, state);
  const std::string levels =
      "Skill level 1: games played 0, games won 0. Skill level 2: games played 12, games won 5. "
      "Skill level 3: games played 0, games won 0. Skill level 4: games played 0, games won 0.";
  EXPECT_EQ(con.heard,
            (std::vector<std::string>{
                "CURRENT SCORE. " + levels + " HIT ANY KEY",
                "FINAL SCORE. " + levels + " TOTALS: games played 12, games won 5. HIT ANY KEY"}));
}

TEST(ScreenReading, EachPageOfTheInstructionsOnceAsItComes) {
  HearingConsole con;
  RunState state;
  init_run_state(con, state);
  con.press(extended_key(scan::page_down));
  con.press("x");  // beeps and draws the same page again: nothing new to hear
  con.press(extended_key(scan::end));
  con.press(extended_key(scan::page_up));
  con.press(escape_key);
  show_instructions(con, state);
  ASSERT_EQ(con.heard.size(), 4U);
  EXPECT_EQ(con.heard[0].rfind("VEXILAR TIRVEN INSTRUCTIONS. PgUp, PgDn page through text. "
                               "<ESC> returns to the menu. IN THIS GAME, THE COMPUTER GENERATES "
                               "A RANDOM LETTER CODE, AND YOU TRY TO GUESS IT.",
                               0),
            0U)
      << con.heard[0];
  EXPECT_EQ(con.heard[1].rfind("'A F D C', THE COMPUTER WOULD PRINT OUT 'C R'--THE 'C'", 0), 0U)
      << con.heard[1];
  EXPECT_EQ(con.heard[2],
            "AND 'B' WERE THE CORRECT LETTERS. THAT'S THE ONLY HINT YOU GET. THE REST IS A "
            "MATTER OF LOGIC AND PRACTICE. GOOD LUCK PLAYING VEXILAR TIRVEN!");
  EXPECT_NE(con.heard[3].find("ENTER 'A B X' OR 'A B empty' TO SEE IF 'A'"), std::string::npos)
      << con.heard[3];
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
