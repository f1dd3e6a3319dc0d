#include <string>

#include "game/game.hpp"

namespace {

constexpr int bar_fg = 0;  // the underscore bar: black on light grey
constexpr int bar_bg = 7;
constexpr int box_fg = 7;  // the message box: light grey on black
constexpr int box_bg = 0;
constexpr int box_width = 24;  // the labels and their values, columns 9 to 32
constexpr int message_column = 10;
constexpr int lose_hz = 50;
constexpr int lose_ticks = 20;

constexpr const char* won_message = "YOU GOT IT!!";
constexpr const char* lost_message = "SORRY, IT WAS: ";
constexpr const char* gave_up_message = "THE ANSWER WAS: ";
constexpr const char* key_prompt = "(HIT ANY KEY)";

}  // namespace

void play_game(Console& con, RunState& state) {
  const SkillParameters skill = skill_parameters(state.level);
  GameState& game = state.game;
  new_code(con, state);
  draw_board(con, state);
  for (;;) {
    enter_guess(con, state);
    // A guess given up gets no clues; its letters stay on the board.
    if (game.gave_up) break;
    show_clues(con, state);
    if (game.guess == game.code || game.guesses_used >= skill.guesses_allowed) break;
  }
  end_game(con, state);
}

void end_game(Console& con, RunState& state) {
  const int level = state.level;
  const auto index = static_cast<std::size_t>(level);
  const GameState& game = state.game;
  const bool solved = game.guess == game.code;

  // Giving up with the whole code typed in still counts as a win.
  ++state.stats.played[index];
  std::string message = lost_message + game.code;
  if (solved) {
    ++state.stats.won[index];
    message = won_message;
  }
  if (game.gave_up) message = gave_up_message + game.code;

  // A black box over the first three rows of the label block.
  con.set_colors(bar_fg, bar_bg);
  con.move_cursor(first_label_row(level), label_column);
  con.print_text(std::string(box_width, '_'));
  con.set_colors(box_fg, box_bg);
  for (const int row : {skill_label_row(level), range_label_row(level)}) {
    con.move_cursor(row, label_column);
    con.print_text(std::string(box_width, ' '));
  }
  con.move_cursor(skill_label_row(level), message_column);
  con.print_text(message);
  con.move_cursor(range_label_row(level), message_column);
  con.print_text(key_prompt);

  if (solved) {
    con.beep();
    con.beep();
  } else {
    con.tone(lose_hz, lose_ticks);
  }

  // Only a key pressed after the sound ends the wait. Every poll draws a
  // random number, so the next code depends on how long the player waits.
  con.flush_keys();
  Key key;
  do {
    key = con.read_key();
    con.random();
  } while (key.empty());
}
