#pragma once

#include "console/console.hpp"
#include "game/run_state.hpp"

// The whole run: title, start values, attract, the main loop, the final clear
// and the hand-over to RETURN.
void run_program(Console& con);
// The same run over a state the caller owns, so a test can watch it.
void run_program(Console& con, RunState& state);
// Seeds the generator from the seconds of the time of day and sets the start values.
void init_run_state(Console& con, RunState& state);
