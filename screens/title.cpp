#include <string_view>

#include "screens/screens.hpp"

namespace {

constexpr int box_left = 12;
constexpr int box_top = 2;
constexpr int box_bottom = 11;
constexpr int star_color = 14;       // yellow
constexpr int panel_color = 3;       // cyan
constexpr int credit_color = 10;     // the credit and rights lines: light green
constexpr int prompt_bar_color = 7;  // the underscores over the prompt: light grey
constexpr int prompt_fg = 1;         // the prompt: blue on white
constexpr int prompt_bg = 15;
constexpr int black = 0;

constexpr std::string_view star_row = "*****************";

// Rows 3 to 10 of the box: the inner text and its background (black at the
// top and bottom, cyan for the panel with the two words).
struct InnerRow {
  const char* text;
  int bg;
};
constexpr InnerRow inner_rows[] = {
    {"             ", black},       {"             ", panel_color}, {"             ", panel_color},
    {"   VEXILAR   ", panel_color}, {"   TIRVEN    ", panel_color}, {"             ", panel_color},
    {"             ", panel_color}, {"             ", black},
};

// 28 and 19 characters, centred under the box.
constexpr const char* credit_line = "GUESS THE SECRET LETTER CODE";
constexpr const char* rights_line = "FREE SOFTWARE - MIT";
constexpr int credit_column = 6;
constexpr int rights_column = 11;

// The title is held for a fixed time that no key can shorten.
constexpr int title_pause_ms = 2000;

// The attract gap: three cells sweeping the star rows from column 12 to 26
// and back. The console shows the gap before the stars are written back over
// it, and paces the polls, so that a sweep of 28 polls takes about a second.
constexpr int gap_first = 12;
constexpr int gap_last = 26;
constexpr std::string_view prompt_bar = "_________________";
constexpr int prompt_bar_row = 22;  // the prompt stands on the row below

}  // namespace

void show_title(Console& con, RunState&) {
  con.set_text_mode();
  con.set_colors(star_color, black);
  con.clear_screen();
  con.move_cursor(box_top, box_left);
  con.show_cursor(false);
  con.print_line(star_row);
  for (const InnerRow& row : inner_rows) {
    con.move_to_column(box_left);
    con.print_text("* ");
    con.set_colors(row.bg == black ? star_color : black, row.bg);
    con.print_text(row.text);
    con.set_colors(star_color, black);
    con.print_line(" *");
  }
  con.move_to_column(box_left);
  con.print_line(star_row);
  for (int i = 0; i < 3; ++i) con.new_line();
  con.set_colors(credit_color, black);
  con.move_to_column(credit_column);
  con.print_line(credit_line);
  con.move_to_column(rights_column);
  con.print_line(rights_line);
  con.pause(title_pause_ms);
}

void run_attract(Console& con, RunState&) {
  con.flush_keys();
  con.set_colors(prompt_bar_color, black);
  con.move_cursor(prompt_bar_row, box_left);
  con.print_line(prompt_bar);
  con.set_colors(prompt_fg, prompt_bg);
  con.move_to_column(box_left);
  con.print_line(" Press Something ");
  con.set_colors(star_color, black);
  int column = gap_first - 1;
  int step = 1;
  Key key;
  do {
    column += step;
    if (column == gap_last) {
      step = -1;
    } else if (column == gap_first) {
      step = 1;
    }
    con.move_cursor(box_top, column);
    con.print_text("   ");
    con.move_cursor(box_bottom, column);
    con.print_text("   ");
    con.move_cursor(box_top, column);
    con.print_text("***");
    con.move_cursor(box_bottom, column);
    con.print_text("***");
    key = con.read_key();
    // One random number per poll, so the first code depends on how long the player waits here.
    static_cast<void>(con.random());
  } while (key.empty());
}
