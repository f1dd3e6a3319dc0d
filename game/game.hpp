#pragma once

#include <string>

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
