#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"
#include "game/run_state.hpp"

// Everything a skill level sets, derived from the level whenever needed.
struct SkillParameters {
  int code_length;      // L + 2
  int guesses_allowed;  // 2L + 6
  int letter_count;     // 2L + 8, letters from A
  char last_letter;     // the character with code 2L + 72
  int level_color;      // L + 8, always on black
};

SkillParameters skill_parameters(int level);

// The play board of skill level L, in screen rows and columns counted from 1.
// Only the board's outer edges move with the level: the guess area always
// ends in column 18 and the clue area always begins in column 24.
constexpr int board_column(int level) { return 10 - 2 * level; }
constexpr int board_width(int level) { return 4 * level + 22; }
// The game's title, over the board.
constexpr int title_row(int level) { return 5 - level; }
// The row of the guess numbered guess (1 to 2L + 6); 0 is the upper spacer row.
constexpr int guess_row(int level, int guess) { return 8 - level + guess; }
// The column of slot (0 to L + 1, from the left) under "GUESS" and under "RESULTS".
constexpr int slot_column(int level, int slot) { return 15 - 2 * level + 2 * slot; }
constexpr int clue_column(int slot) { return 25 + 2 * slot; }
// The four rows of the label block start on the first label row; the skill
// level stands on the second and the letter range on the third.
constexpr int first_label_row(int level) { return level + 16; }
constexpr int skill_label_row(int level) { return level + 17; }
constexpr int range_label_row(int level) { return level + 18; }
// The labels begin in this column on every level; the end of a game writes
// its message box over them from here.
constexpr int label_column = 9;
// The give-up hint, under the board.
constexpr int hint_row(int level) { return level + 20; }

// Character 254, a small filled square: a slot that shows no letter.
constexpr std::string_view empty_slot_mark = "\xFE";

// A small letter as its capital (the code 32 lower); any other character as it is.
constexpr char capital_of(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - ('a' - 'A')) : ch;
}

// Draws a fresh secret code for the current level; guesses_used 0, gave_up false.
void new_code(Console& con, RunState& state);

// The clue string of a guess: "C " pieces, then "R " pieces, padded with
// spaces to 2 x code_length characters.
std::string evaluate_clues(const std::string& code, const std::string& guess);
// Prints the clues of the current guess from column 25 of the cursor's row.
void show_clues(Console& con, RunState& state);

// Draws the whole play screen for the current level.
void draw_board(Console& con, RunState& state);

// Lets the player type one guess into the next free guess row.
void enter_guess(Console& con, RunState& state);

// Plays one whole game, up to the key that dismisses the end message.
void play_game(Console& con, RunState& state);
// Statistics, end message, sound and key wait at the end of a game.
void end_game(Console& con, RunState& state);
