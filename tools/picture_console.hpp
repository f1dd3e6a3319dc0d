#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/main_flow.hpp"
#include "console/headless_console.hpp"
#include "console/text_screen.hpp"
#include "tools/screen_picture.hpp"

// Runs the whole program on the headless console, pressing the keys of a key
// script while it waits, until the script is spent and the game waits for a
// key it does not have: the frame then on view is the picture. Each
// scripted code is the next one drawn once the keys before it have been
// read. Nothing, and error says why, when the script cannot be read.
inline std::unique_ptr<HeadlessConsole> play_key_script(std::string_view keys, std::string& error) {
  KeyScript script;
  if (!parse_key_script(keys, script, error)) return nullptr;
  auto con = std::make_unique<HeadlessConsole>();
  con->press(script.keys);
  for (const CodeAt& code : script.codes)
    con->script_random(code_numbers(code.code), code.after_keys);
  // The game waits at most this many polls for a key once the script is
  // spent before the picture is taken.
  con->set_idle_limit(1000);
  run_program(*con);
  return con;
}

// The frame on view as a screen of its own, the cursor where it is shown, for
// the pictures that draw a TextScreen.
inline TextScreen shown_screen(const HeadlessConsole& con) {
  const ShownFrame& frame = con.on_view();
  TextScreen screen;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int col = 1; col <= screen_columns; ++col) {
      const Cell& cell =
          frame.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
      screen.move_cursor(row, col);
      screen.set_colors(cell.fg, cell.bg);
      const char ch = static_cast<char>(cell.ch);
      screen.print_text(std::string_view(&ch, 1));
    }
  }
  const CursorSpot& cursor = frame.cursor();
  if (cursor.visible) screen.move_cursor(cursor.row, cursor.column);
  screen.show_cursor(cursor.visible);
  return screen;
}
