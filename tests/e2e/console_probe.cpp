// A test program on the terminal console: it draws a known pattern (a scroll,
// all 16 x 16 colour pairs, characters 0-255) and echoes every key it reads
// as its codes, so that tests in a real terminal can check what arrives.
//
// Keys with a job besides the echo: q quits, b beeps twice, c shows or hides
// the cursor, x hands over to RETURN. Started with --mute, it makes no sound.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "terminal/terminal_console.hpp"

namespace {

constexpr int echo_row = 19;
constexpr int count_row = 20;
constexpr int cursor_row = 21;
constexpr int cursor_column = 5;

void draw_scroll(Console& con) {
  con.set_colors(7, 0);
  con.clear_screen();
  con.move_cursor(1, 1);
  con.print_text("GONE");
  con.move_cursor(2, 1);
  con.print_text("MOVED UP");
  con.move_cursor(25, 1);
  con.print_text("ROW 25 STAYS");
  con.move_cursor(24, 1);
  con.set_colors(15, 1);
  con.print_line("LINE 24");
}

// Rows 2-17: at columns 1-16 the hex digit of the foreground in every
// foreground (column) on every background (row); at columns 19-34 character
// 16 * (row - 2) + (column - 19).
void draw_grids(Console& con) {
  for (int bg = 0; bg < 16; ++bg) {
    con.move_cursor(2 + bg, 1);
    for (int fg = 0; fg < 16; ++fg) {
      con.set_colors(fg, bg);
      con.print_text(std::string(1, "0123456789ABCDEF"[fg]));
    }
  }
  con.set_colors(7, 0);
  for (int high = 0; high < 16; ++high) {
    con.move_cursor(2 + high, 19);
    std::string line;
    for (int low = 0; low < 16; ++low) line += static_cast<char>(high * 16 + low);
    con.print_text(line);
  }
}

std::string codes_of(const Key& key) {
  std::string text = "KEY";
  for (const char ch : key) {
    text += ' ';
    text += std::to_string(static_cast<unsigned char>(ch));
  }
  text.resize(std::max<std::size_t>(text.size(), 20), ' ');
  return text;
}

void echo(Console& con, const Key& key, long count) {
  con.set_colors(7, 0);
  con.move_cursor(echo_row, 1);
  con.print_text(codes_of(key));
  con.move_cursor(count_row, 1);
  con.print_text("COUNT");
  con.print_number(count);
  con.move_cursor(cursor_row, cursor_column);
}

// Draws the pattern and echoes keys until q, or until the console ends the
// program (a signal, the terminal gone), which unwinds out of here.
int probe(Console& con) {
  con.set_text_mode();
  draw_scroll(con);
  draw_grids(con);
  echo(con, "", 0);
  bool cursor = true;
  con.show_cursor(cursor);
  for (long count = 1;; ++count) {
    Key key;
    while ((key = con.read_key()).empty()) {
    }
    echo(con, key, count);
    if (key == "q") return 0;
    if (key == "b") {
      con.beep();
      con.beep();
    }
    if (key == "c") con.show_cursor(cursor = !cursor);
    if (key == "x") return con.hand_over("RETURN");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string reason;
  const std::unique_ptr<TerminalConsole> opened =
      TerminalConsole::open(argc > 1 && std::string_view(argv[1]) == "--mute", reason);
  if (!opened) {
    std::fprintf(stderr, "console_probe: %s\n", reason.c_str());
    return 1;
  }
  try {
    return probe(*opened);
  } catch (const ProgramEnd& end) {
    return end.status;
  }
}
