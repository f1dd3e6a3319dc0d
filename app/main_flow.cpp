#include "app/main_flow.hpp"

#include <string>

#include "game/game.hpp"
#include "screens/screens.hpp"

void init_run_state(Console& con, RunState& state) {
  // The seed is the seconds of the time of day: its last two digits.
  const std::string time = con.time_of_day();
  const std::string seconds = time.size() >= 2 ? time.substr(time.size() - 2) : time;
  unsigned seed = 0;
  for (const char ch : seconds) {
    if (ch >= '0' && ch <= '9') seed = seed * 10 + static_cast<unsigned>(ch - '0');
  }
  con.seed_random(seed);
  state.level = 1;
  state.help_text = instruction_text();
}

namespace {

void play_through(Console& con, RunState& state) {
  show_title(con, state);
  init_run_state(con, state);
  run_attract(con, state);
  do {
    switch (run_main_menu(con, state)) {
      case select_play:
        play_game(con, state);
        break;
      case select_skill:
        run_skill_selection(con, state);
        break;
      case select_score:
      case select_quit:
        show_score_table(con, state);
        break;
      case select_instructions:
        show_instructions(con, state);
        break;
      default:
        break;
    }
  } while (state.selection < select_quit);
  // The final score table leaves 7 on 1, so the last screen is blank blue.
  con.clear_screen();
}

}  // namespace

int run_program(Console& con) {
  RunState state;
  return run_program(con, state);
}

int run_program(Console& con, RunState& state) {
#if defined(__cpp_exceptions)
  try {
    play_through(con, state);
    return con.hand_over("RETURN");
  } catch (const ProgramEnd& end) {
    return end.status;
  }
#else
  // The page: nothing outside the game ends it.
  play_through(con, state);
  return con.hand_over("RETURN");
#endif
}
