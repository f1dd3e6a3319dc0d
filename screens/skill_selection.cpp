#include <string>

#include "game/game.hpp"
#include "screens/screens.hpp"

namespace {

constexpr int frame_color = 1;  // the frame and its two lines: white on blue
constexpr int frame_text_color = 15;
constexpr int inside_color = 11;   // between the frame cells: light cyan on black
constexpr int swatch_fg = 15;      // a level's number on its swatch: white
constexpr int pointer_color = 10;  // the pointer: light green on black
constexpr int black = 0;
constexpr int frame_left = 3;
constexpr int frame_right = 37;
constexpr int block_column = 12;
constexpr int pointer_column = 8;
constexpr int lowest_level = 1;
constexpr int highest_level = 4;
constexpr char enter = 13;

// The left and right frame cells of the current row and the row below it.
void frame_rows(Console& con) {
  con.set_colors(frame_text_color, frame_color);
  for (int i = 0; i < 2; ++i) {
    con.move_to_column(frame_left);
    con.print_text(" ");
    con.move_to_column(frame_right);
    con.print_line(" ");
  }
  con.set_colors(inside_color, black);
}

void frame_left_cell(Console& con) {
  con.set_colors(frame_text_color, frame_color);
  con.move_to_column(frame_left);
  con.print_text(" ");
}

void frame_right_cell(Console& con) {
  con.set_colors(frame_text_color, frame_color);
  con.move_to_column(frame_right);
  con.print_line(" ");
}

// Three rows for a level: its swatch (with its number in the middle row) in
// the level's background, and what the level means in its text colour.
void draw_level_block(Console& con, int level) {
  const SkillParameters skill = skill_parameters(level);
  const int text_color = skill.level_color;

  frame_left_cell(con);
  con.move_to_column(block_column);
  con.set_colors(swatch_fg, level);
  con.print_text("   ");
  con.set_colors(text_color, black);
  con.print_text(" Code Length: ");
  con.print_number(skill.code_length);
  frame_right_cell(con);

  frame_left_cell(con);
  con.set_colors(swatch_fg, level);
  con.move_to_column(block_column);
  con.print_number(level);
  con.set_colors(text_color, black);
  con.print_text(" # of Guesses:");
  con.print_number(skill.guesses_allowed);
  frame_right_cell(con);

  frame_left_cell(con);
  con.set_colors(swatch_fg, level);
  con.move_to_column(block_column);
  con.print_text("   ");
  con.set_colors(text_color, black);
  con.print_text(" Letter Range: A-");
  con.print_text(std::string(1, skill.last_letter));
  frame_right_cell(con);
}

void draw_skill_screen(Console& con) {
  con.clear_screen();
  con.set_colors(frame_text_color, frame_color);
  con.move_to_column(frame_left);
  con.print_line("    VEXILAR TIRVEN SKILL LEVELS    ");
  con.set_colors(inside_color, black);
  frame_rows(con);
  for (int level = lowest_level; level <= highest_level; ++level) {
    draw_level_block(con, level);
    frame_rows(con);
  }
  // Row 24 gets no new line, so the screen does not scroll.
  con.set_colors(frame_text_color, frame_color);
  con.move_to_column(frame_left);
  con.print_text("    SELECT BY NUMBER AND RETURN    ");
  con.set_colors(pointer_color, black);
}

// The pointer of a level stands on the middle row of its block.
int pointer_row(int level) { return 5 * level; }

}  // namespace

void run_skill_selection(Console& con, RunState& state) {
  draw_skill_screen(con);
  for (;;) {
    con.flush_keys();
    con.move_cursor(pointer_row(state.level), pointer_column);
    con.print_text("==>");
    const Key key = con.wait_for_key();
    // Erased before the key is looked at, on the row of the level in force.
    con.move_cursor(pointer_row(state.level), pointer_column);
    con.print_text("   ");

    if (key == Key(1, enter)) return;
    if (key == extended_key(scan::up)) {
      state.level = state.level == lowest_level ? highest_level : state.level - 1;
    } else if (key == extended_key(scan::down)) {
      state.level = state.level == highest_level ? lowest_level : state.level + 1;
    } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '4') {
      state.level = key[0] - '0';
    } else {
      con.beep();
    }
  }
}
