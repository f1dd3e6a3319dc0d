#include <string_view>

#include "game/game.hpp"
#include "screens/screens.hpp"

namespace {

// The five item texts, 18 characters each; an item's key letter is its first character.
constexpr std::string_view menu_text =
    "PLAY              "
    "ADJUST SKILL LEVEL"
    "SEE YOUR SCORE    "
    "INSTRUCTIONS      "
    "QUIT              ";
constexpr std::size_t item_width = 18;
constexpr int item_count = 5;
constexpr std::string_view selection_keys = "PASIQ";

constexpr std::string_view rule = "==============================";
constexpr int rule_column = 6;
constexpr int item_column = 12;
constexpr int prompt_column = 15;
// The answer goes two columns right of the colon of "SELECT ONE:".
constexpr int answer_row = 19;
constexpr int answer_column = 27;
constexpr int bottom_row = 24;

constexpr int black = 0;
constexpr int cleared_fg = 15;   // the menu is cleared in white on black
constexpr int frame_color = 10;  // the rules, the heading and the prompt: light green
constexpr int bar_color = 4;     // the red label bar over each key box
constexpr int key_box_fg = 15;   // each key letter: white on red
constexpr int key_box_bg = 4;
constexpr int item_color = 11;  // the item texts: light cyan

// Lines are printed on row 24 one after another, so that each new line
// scrolls the menu up and it rises from the bottom of the screen.
void draw_menu(Console& con) {
  con.set_colors(cleared_fg, black);
  con.clear_screen();
  con.set_colors(frame_color, black);
  con.move_to_row(bottom_row);
  con.move_to_column(rule_column);
  con.print_line(rule);
  con.move_to_column(rule_column);
  con.print_line("      M A I N    M E N U");
  con.move_to_column(rule_column);
  con.print_line(rule);
  for (int item = 0; item < item_count; ++item) {
    const std::string_view text =
        menu_text.substr(static_cast<std::size_t>(item) * item_width, item_width);
    con.set_colors(bar_color, black);
    con.move_to_column(item_column);
    con.print_line("___");
    con.set_colors(key_box_fg, key_box_bg);
    con.move_to_column(item_column);
    con.print_text(" ");
    con.print_text(text.substr(0, 1));
    con.print_text(" ");
    con.set_colors(item_color, black);
    con.print_text("  ");
    con.print_line(text);
  }
  con.new_line();
  con.set_foreground(frame_color);
  con.move_to_column(rule_column);
  con.print_line(rule);
  con.move_to_column(prompt_column);
  con.print_line("SELECT ONE:");
  con.move_to_column(rule_column);
  con.print_line(rule);
  for (int i = 0; i < 3; ++i) con.new_line();
}

// The 1-based place of the key in "PASIQ", 0 when it is not a selection key.
int selection_of(const Key& key) {
  if (key.size() != 1) return 0;
  const std::size_t place = selection_keys.find(capital_of(key[0]));
  return place == std::string_view::npos ? 0 : static_cast<int>(place) + 1;
}

}  // namespace

int run_main_menu(Console& con, RunState& state) {
  draw_menu(con);
  for (;;) {
    con.flush_keys();
    con.move_cursor(answer_row, answer_column);
    con.show_cursor(true);
    const Key key = con.wait_for_key();
    con.show_cursor(false);
    // The key is echoed exactly as read, before any change of case.
    con.print_text(key);
    const int selection = selection_of(key);
    if (selection != 0) {
      state.selection = selection;
      return selection;
    }
    con.beep();
  }
}
