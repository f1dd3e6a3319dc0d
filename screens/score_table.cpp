#include <string>
#include <string_view>

#include "screens/screens.hpp"

namespace {

constexpr int screen_color = 1;  // the table stands on blue
constexpr int label_color = 6;   // the labels: black on brown
constexpr int label_text_color = 0;
constexpr int heading_color = 14;  // the column headings: yellow
constexpr int count_color = 11;    // the counts and totals: light cyan
constexpr int left_color = 7;      // what the table leaves for the next screen: light grey
constexpr int played_width = 9;
constexpr int won_width = 9;
constexpr int total_played_width = 7;
constexpr int total_won_width = 9;

// Underscores over a label, in the label's background colour.
void label_bar(Console& con, int width) {
  con.set_foreground(label_color);
  con.print_line(std::string(static_cast<std::size_t>(width), '_'));
}

// A count whose last digit falls in the last column of a field of this width.
// A number too long for its field is printed whole and pushes on to the right.
void print_field(Console& con, long count, int width) {
  const std::string text = Console::number_text(count);
  const int padding = width - static_cast<int>(text.size());
  if (padding > 0) con.print_text(std::string(static_cast<std::size_t>(padding), ' '));
  con.print_text(text);
}

}  // namespace

void show_score_table(Console& con, RunState& state) {
  const bool current = state.selection == select_score;
  const Stats& stats = state.stats;

  con.set_colors(heading_color, screen_color);
  con.clear_screen();
  if (current) {
    con.move_cursor(4, 12);
    label_bar(con, 15);
    con.move_to_column(12);
    con.set_colors(label_text_color, label_color);
    con.print_line(" CURRENT SCORE ");
  } else {
    con.move_cursor(2, 13);
    label_bar(con, 13);
    con.move_to_column(13);
    con.set_colors(label_text_color, label_color);
    con.print_line(" FINAL SCORE ");
  }
  con.set_colors(heading_color, screen_color);
  con.new_line();
  con.new_line();
  con.move_to_column(8);
  con.print_line("Skill    Games     Games");
  con.move_to_column(8);
  con.print_line("Level    Played     Won");
  con.new_line();

  con.set_colors(count_color, screen_color);
  long total_played = 0;
  long total_won = 0;
  for (int level = 1; level <= 4; ++level) {
    const auto index = static_cast<std::size_t>(level);
    con.move_to_column(9);
    con.print_number(level);
    print_field(con, stats.played[index], played_width);
    print_field(con, stats.won[index], won_width);
    con.new_line();
    con.new_line();
    total_played += stats.played[index];
    total_won += stats.won[index];
  }
  if (!current) {
    con.move_to_column(7);
    con.print_line("-------------------------");
    con.move_to_column(7);
    con.print_text("TOTALS:");
    print_field(con, total_played, total_played_width);
    print_field(con, total_won, total_won_width);
    con.new_line();
    con.new_line();
  }
  con.new_line();

  con.move_to_column(13);
  label_bar(con, 13);
  // Keys typed while the table was drawn must not dismiss it.
  con.flush_keys();
  con.move_to_column(13);
  con.set_colors(label_text_color, label_color);
  con.print_line(" HIT ANY KEY ");
  con.set_colors(left_color, screen_color);
  con.wait_for_key();
}
