#include <array>
#include <string>

#include "game/game.hpp"

namespace {

constexpr int screen_fg = 11;  // light cyan
constexpr int screen_bg = 4;   // on red
constexpr int banner_bg = 1;   // the title and the hint line stand on blue
constexpr int banner_column = 8;
constexpr int frame_fg = 0;  // the board frame and labels: black on light grey
constexpr int frame_bg = 7;
constexpr int area_fg = 7;  // the guess and clue areas: light grey on black
constexpr int area_bg = 0;
constexpr int label_block_rows = 4;
constexpr int margin_width = 3;
constexpr int right_number_width = 5;
constexpr int left_number_width = 4;

constexpr const char* title = "V-E-X-I-L-A-R  T-I-R-V-E-N";
constexpr const char* give_up_hint = "Press <ESC> if you give up";
constexpr const char* skill_label = "SKILL LEVEL...";
constexpr const char* range_label = "LETTER RANGE..";
constexpr std::array<const char*, 5> level_names = {"", " ONE      ", " TWO      ", " THREE    ",
                                                    " FOUR     "};

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One space, then a mark and a space for every slot.
std::string slot_pattern(int code_length) {
  std::string pattern = " ";
  for (int p = 0; p < code_length; ++p) pattern += std::string(empty_slot_mark) + " ";
  return pattern;
}

// A guess number right-aligned in a field: its last digit one cell before the
// field's end, whether it has one digit or two.
void print_guess_number(Console& con, int number, int field_width) {
  const int pad = field_width - 1 - static_cast<int>(Console::number_text(number).size());
  con.print_text(spaces(pad));
  con.print_number(number);
}

// The five fields of a board row, from the board's left column: numbers and
// margin in the frame colours, the guess and clue areas in black. A guess row
// has a number (from 1) and slot marks; a spacer row (number 0) is blank.
void print_board_row(Console& con, int left, int code_length, int number) {
  const int area_width = 2 * code_length + 1;
  const std::string area = number > 0 ? slot_pattern(code_length) : spaces(area_width);
  con.move_to_column(left);
  con.set_colors(frame_fg, frame_bg);
  if (number > 0) {
    print_guess_number(con, number, left_number_width);
  } else {
    con.print_text(spaces(left_number_width));
  }
  con.set_colors(area_fg, area_bg);
  con.print_text(area);
  con.set_colors(frame_fg, frame_bg);
  if (number > 0) {
    print_guess_number(con, number, right_number_width);
  } else {
    con.print_text(spaces(right_number_width));
  }
  con.set_colors(area_fg, area_bg);
  con.print_text(area);
  con.set_colors(frame_fg, frame_bg);
  con.print_text(spaces(margin_width));
  con.new_line();
}

}  // namespace

void draw_board(Console& con, RunState& state) {
  const int level = state.level;
  const SkillParameters skill = skill_parameters(level);
  const int left = board_column(level);
  const int width = board_width(level);

  con.set_colors(screen_fg, screen_bg);
  con.clear_screen();
  con.set_colors(screen_fg, banner_bg);
  con.move_cursor(title_row(level), banner_column);
  con.print_line(title);

  con.set_colors(frame_fg, frame_bg);
  con.move_to_column(left);
  con.print_line(spaces(width));
  con.move_to_column(left);
  con.print_line(spaces(level + 4) + "GUESS" + spaces(2 * level + 4) + "RESULTS" +
                 spaces(level + 2));

  print_board_row(con, left, skill.code_length, 0);
  for (int guess = 1; guess <= skill.guesses_allowed; ++guess) {
    print_board_row(con, left, skill.code_length, guess);
  }
  print_board_row(con, left, skill.code_length, 0);

  con.set_colors(frame_fg, frame_bg);
  for (int row = 0; row < label_block_rows; ++row) {
    con.move_to_column(left);
    con.print_line(spaces(width));
  }

  con.set_colors(screen_fg, banner_bg);
  con.move_cursor(hint_row(level), banner_column);
  con.print_text(give_up_hint);

  con.set_colors(frame_fg, frame_bg);
  con.move_cursor(skill_label_row(level), label_column);
  con.print_text(skill_label);
  con.set_colors(skill.level_color, 0);
  con.print_text(level_names[static_cast<std::size_t>(level)]);

  con.set_colors(frame_fg, frame_bg);
  con.move_cursor(range_label_row(level), label_column);
  con.print_text(range_label);
  con.set_colors(skill.level_color, 0);
  con.print_text(std::string(" A THRU ") + skill.last_letter + " ");
}
