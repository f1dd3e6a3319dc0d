#pragma once

#include "console/console.hpp"
#include "game/run_state.hpp"

// The title box and its pause.
void show_title(Console& con, RunState& state);
// The prompt and the border animation, until a key is pressed.
void run_attract(Console& con, RunState& state);
// The main menu's selections, numbered as its items stand: P, A, S, I, Q.
constexpr int select_play = 1;
constexpr int select_skill = 2;
constexpr int select_score = 3;
constexpr int select_instructions = 4;
constexpr int select_quit = 5;

// The rising main menu; stores the selection (1 to 5) in state and returns it.
int run_main_menu(Console& con, RunState& state);
// The skill level screen; the level changes with every move.
void run_skill_selection(Console& con, RunState& state);
// The score table: current score for select_score, final score otherwise.
void show_score_table(Console& con, RunState& state);
// The instructions pager over the help text.
void show_instructions(Console& con, RunState& state);
// The 44 instruction lines, as built into the game.
HelpText instruction_text();
