/*
 * Pages through the help text held in the run state, eight lines at a time, between fixed bars at
 * the top and bottom. The bars are drawn once; after that each accepted key picks a new page and
 * redraws only the text rows, until Escape returns to the caller.
 */
#include <string>
#include <string_view>

#include "screens/screens.hpp"

namespace {

constexpr std::string_view blank_line = "                                       ";  // 39 spaces
constexpr int lines_per_page = 8;
constexpr int first_text_row = 5;
constexpr int first_top_line = 1;
constexpr int last_top_line = 41;
constexpr char escape = 27;
constexpr int bar_fg = 0;  // the bars: black on green
constexpr int bar_bg = 2;
constexpr int text_fg = 14;  // the help text: yellow on black
constexpr int text_bg = 0;

struct Page {
  int top_line;
  int bottom_line;
};

// Every other row: k from 0 to 7 gives rows 5 to 19, clear of the bar that starts on row 21.
int text_row(int k) { return first_text_row + 2 * k; }

void draw_bars(Console& con) {
  con.clear_screen();
  con.set_colors(bar_fg, bar_bg);
  con.print_line(blank_line);
  con.print_line("    VEXILAR   TIRVEN   INSTRUCTIONS    ");
  con.print_line(blank_line);
  con.move_to_row(21);
  con.print_line(blank_line);
  con.print_line("     PgUp, PgDn page through text.     ");
  con.print_line("       <ESC> returns to the menu.      ");
  // Row 24 gets no new line, so nothing scrolls.
  con.print_text(blank_line);
  // The page drawing sets no colours itself and relies on these staying in force.
  con.set_colors(text_fg, text_bg);
}

void draw_page_top_down(Console& con, const HelpText& help, const Page& page) {
  for (int k = 0; k < lines_per_page; ++k) {
    const int line = page.top_line + k;
    con.move_cursor(text_row(k), 1);
    // Lines count from 1; past the last one, spaces overwrite what the previous page left on the
    // row.
    con.print_line(line <= help.line_count
                       ? std::string_view(help.lines[static_cast<std::size_t>(line)])
                       : blank_line);
  }
}

// After PgDn the page is built from its last row upwards.
void draw_page_bottom_up(Console& con, const HelpText& help, const Page& page) {
  for (int k = lines_per_page - 1; k >= 0; --k) {
    const int line = page.top_line + k;
    con.move_cursor(text_row(k), 1);
    if (line <= help.line_count) {
      con.print_text(help.lines[static_cast<std::size_t>(line)]);
    } else {
      con.print_line(blank_line);
    }
  }
}

Page page_from(int top_line) { return Page{top_line, top_line + lines_per_page - 1}; }

}  // namespace

void show_instructions(Console& con, RunState& state) {
  const HelpText& help = state.help_text;
  draw_bars(con);
  Page page = page_from(first_top_line);
  draw_page_top_down(con, help, page);
  for (;;) {
    // Drops keys typed during drawing, so held keys do not queue up page turns.
    con.flush_keys();
    const Key key = con.wait_for_key();

    if (key == extended_key(scan::page_down)) {
      // With 44 lines, page 33 to 40 may advance, but page 41 to 48 beeps.
      if (page.bottom_line >= help.line_count) {
        con.beep();
      } else {
        page = page_from(page.top_line + lines_per_page);
        draw_page_bottom_up(con, help, page);
      }
    } else if (key == extended_key(scan::page_up)) {
      if (page.top_line <= first_top_line) {
        con.beep();
      } else {
        page = page_from(page.top_line - lines_per_page);
        draw_page_top_down(con, help, page);
      }
    } else if (key == extended_key(scan::home)) {
      page = page_from(first_top_line);
      draw_page_top_down(con, help, page);
    } else if (key == extended_key(scan::end)) {
      page = page_from(last_top_line);
      draw_page_top_down(con, help, page);
    } else if (key == Key(1, escape)) {
      return;
    } else {
      con.beep();
      draw_page_top_down(con, help, page);
    }
  }
}
