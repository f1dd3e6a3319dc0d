#include <string>

#include "game/game.hpp"

namespace {

constexpr unsigned char enter = 13;
constexpr unsigned char escape = 27;
constexpr unsigned char space = 32;
constexpr int cleared_mark_fg = 7;  // a slot cleared with space: light grey
constexpr int click_hz = 200;
constexpr int click_ticks = 1;

int next_slot(int slot, int last_slot) { return slot == last_slot ? 0 : slot + 1; }
int previous_slot(int slot, int last_slot) { return slot == 0 ? last_slot : slot - 1; }

}  // namespace

void enter_guess(Console& con, RunState& state) {
  const int level = state.level;
  const SkillParameters skill = skill_parameters(level);
  const int last_slot = skill.code_length - 1;
  GameState& game = state.game;

  int slot = 0;
  game.guess.assign(static_cast<std::size_t>(skill.code_length), ' ');
  con.move_to_row(guess_row(level, game.guesses_used + 1));
  con.set_colors(skill.level_color, 0);

  // Keys typed ahead are dropped before every wait, except after a space:
  // keys already waiting then are read in turn.
  bool empty_keyboard = true;
  for (;;) {
    if (empty_keyboard) con.flush_keys();
    empty_keyboard = true;
    con.move_to_column(slot_column(level, slot));
    con.show_cursor(true);
    const Key key = con.wait_for_key();
    con.show_cursor(false);

    if (key.size() >= 2) {
      // Only Left and Right mean something; other extended keys pass silently.
      const char scan_code = key[1];
      if (scan_code == scan::right) slot = next_slot(slot, last_slot);
      if (scan_code == scan::left) slot = previous_slot(slot, last_slot);
      continue;
    }

    const auto ch = static_cast<unsigned char>(capital_of(key[0]));
    if (ch == enter) {
      ++game.guesses_used;
      return;
    }
    if (ch == escape) {
      game.gave_up = true;
      return;
    }
    if (ch == space) {
      // The slot is emptied on the board and in the guess alike, so what
      // is scored is what the player sees.
      con.set_foreground(cleared_mark_fg);
      con.print_text(empty_slot_mark);
      con.set_foreground(skill.level_color);
      game.guess[static_cast<std::size_t>(slot)] = ' ';
      empty_keyboard = false;
      continue;
    }
    if (ch < 'A' || ch > 'Z') {
      con.beep();
      continue;
    }

    const char letter = static_cast<char>(ch);
    con.print_text(std::string(1, letter));
    con.tone(click_hz, click_ticks);
    game.guess[static_cast<std::size_t>(slot)] = letter;
    slot = next_slot(slot, last_slot);
    con.move_to_column(slot_column(level, slot));
    con.show_cursor(true);
  }
}
