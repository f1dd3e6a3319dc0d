#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "console/headless_console.hpp"

// The screen as the player saw it in one frame, in the shapes the tests
// compare with the screens written out in them.
class Seen {
 public:
  Seen() = default;
  explicit Seen(const ShownFrame& frame) : frame_(frame) {}

  // One row: the characters as bytes (code page 437 codes), and the
  // foreground and background colours as one hex digit a cell.
  std::string row_text(int row) const;
  std::string row_fg(int row) const;
  std::string row_bg(int row) const;
  // Columns from..to of a row (counted from 1), for comparing a block.
  std::string text_at(int row, int from, int to) const;
  std::string fg_at(int row, int from, int to) const;
  std::string bg_at(int row, int from, int to) const;
  const Cell& cell(int row, int col) const;

  // The whole screen: 25 lines of 40 cells, each line ending in "\n". The
  // text shows every character as its glyph, in UTF-8 (254 is "■"). The
  // colours are one hex digit a cell: the background of every cell, and the
  // foreground of every cell that shows ink (a blank cell is a space there).
  std::string screen_text() const;
  std::string screen_fg() const;
  std::string screen_bg() const;

  const CursorSpot& cursor() const { return frame_.cursor(); }

 private:
  ShownFrame frame_;
};

// What the player sees once the program has drawn: the screen shown as the
// next wait would show it.
Seen seen(HeadlessConsole& con);
// What was on view when the index-th pressed key arrived.
Seen seen_at_key(const HeadlessConsole& con, std::size_t index);
// What was on view when the last pressed key arrived.
Seen seen_at_last_key(const HeadlessConsole& con);
// What was on view at every pressed key, in order.
std::vector<Seen> seen_at_keys(const HeadlessConsole& con);
// Every frame shown, from the first-th on.
std::vector<Seen> frames_seen(const HeadlessConsole& con, std::size_t first = 0);

// Where the program's next text would appear and in which colours: a mark
// printed at the cursor and shown. Row and column 0 when it shows nowhere
// (the cursor stands past the last column).
struct NextText {
  int row = 0;
  int column = 0;
  int fg = 0;
  int bg = 0;
};
NextText next_text(HeadlessConsole& con);

// The log without the rests: the sounds and the hand-over, in order.
std::vector<std::string> sounds(const std::vector<std::string>& log);
// How many beeps the log holds.
int beeps(const std::vector<std::string>& log);
// The log entry of a tone of hz hertz for ticks clock ticks, as the speaker plays it.
std::string tone_entry(int hz, int ticks);

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Calls a screen procedure on the headless console as run_program calls the
// game, and gives back what it returned. A procedure that still waits for a
// key once the script is spent is ended by the console; the test then fails
// here instead of the end escaping it.
template <typename Procedure>
auto play(Procedure procedure) {
  using Result = std::invoke_result_t<Procedure>;
  if constexpr (std::is_void_v<Result>) {
    try {
      procedure();
    } catch (const ProgramEnd& end) {
      ADD_FAILURE() << "still waiting for a key once the script was spent (status " << end.status
                    << ")";
    }
  } else {
    try {
      return std::optional<Result>(procedure());
    } catch (const ProgramEnd& end) {
      ADD_FAILURE() << "still waiting for a key once the script was spent (status " << end.status
                    << ")";
      return std::optional<Result>();
    }
  }
}
