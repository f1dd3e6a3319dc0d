#pragma once

#include "console/console.hpp"
#include "game/run_state.hpp"

// The whole run: title, start values, attract, the main loop, the final clear
// and the hand-over to RETURN. The one place the program ends: returns the
// status to exit with, whether the hand-over could not start RETURN or
// something outside the game (a signal, the terminal or window gone) ended
// it (ProgramEnd).
int run_program(Console& con);
// The same run over a state the caller owns, so a test can watch it.
int run_program(Console& con, RunState& state);
// Seeds the generator from the seconds of the time of day and sets the start values.
void init_run_state(Console& con, RunState& state);
