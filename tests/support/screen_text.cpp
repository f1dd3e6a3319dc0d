/*
 * Turns the frames of a headless console into strings and values that tests can compare. A Seen
 * holds one frame: its row methods build one character per cell, the block methods cut columns out
 * of those rows, and the whole-screen dumps share one template for text and colours. Of the free
 * functions, seen and next_text call look() and so act on the console, while the key and frame
 * functions read what it has already recorded. The rest work on sound log entries and need no
 * console.
 */
#include "tests/support/screen_text.hpp"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace {

constexpr const char* hex_digits = "0123456789ABCDEF";

// One line of the dump for each row, made of one piece for each cell.
template <typename Piece>
std::string screen_dump(const ScreenCells& cells, Piece piece) {
  std::string dump;
  for (const auto& row : cells) {
    // The piece appends to the dump instead of returning a char, because one glyph can take
    // several bytes in UTF-8.
    for (const Cell& cell : row) piece(dump, cell);
    dump += '\n';
  }
  return dump;
}

// Rows count from 1, so row 1 is cells[0]. The range is not checked here; the caller must pass a
// row that exists.
template <typename Piece>
std::string row_dump(const ScreenCells& cells, int row, Piece piece) {
  std::string dump;
  for (const Cell& cell : cells[static_cast<std::size_t>(row - 1)]) dump += piece(cell);
  return dump;
}

// Both ends are included: from 3 to 5 becomes substr(2, 3). This relies on rows holding one byte
// per cell.
std::string columns(const std::string& row, int from, int to) {
  return row.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

char text_of(const Cell& cell) { return static_cast<char>(cell.ch); }
// The mask keeps the index within the sixteen digits, so a value of 17 reads as '1'.
char fg_of(const Cell& cell) { return hex_digits[cell.fg & 0xF]; }
char bg_of(const Cell& cell) { return hex_digits[cell.bg & 0xF]; }

}  // namespace

std::string Seen::row_text(int row) const { return row_dump(frame_.cells, row, text_of); }
std::string Seen::row_fg(int row) const { return row_dump(frame_.cells, row, fg_of); }
std::string Seen::row_bg(int row) const { return row_dump(frame_.cells, row, bg_of); }

std::string Seen::text_at(int row, int from, int to) const {
  return columns(row_text(row), from, to);
}
std::string Seen::fg_at(int row, int from, int to) const { return columns(row_fg(row), from, to); }
std::string Seen::bg_at(int row, int from, int to) const { return columns(row_bg(row), from, to); }

const Cell& Seen::cell(int row, int col) const {
  return frame_.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

std::string Seen::screen_text() const {
  return screen_dump(frame_.cells, [](std::string& out, const Cell& cell) {
    append_utf8(out, cp437_to_unicode(cell.ch));
  });
}

std::string Seen::screen_fg() const {
  return screen_dump(frame_.cells, [](std::string& out, const Cell& cell) {
    out += cp437_blank(cell.ch) ? ' ' : fg_of(cell);
  });
}

std::string Seen::screen_bg() const {
  return screen_dump(frame_.cells, [](std::string& out, const Cell& cell) { out += bg_of(cell); });
}

Seen seen(HeadlessConsole& con) {
  con.look();
  return Seen(con.on_view());
}

// frames_shown is a count, so after 3 frames the one on view is frames()[2]. With none shown, the
// subtraction would wrap, hence the default Seen. An index past the last arrival throws from at().
Seen seen_at_key(const HeadlessConsole& con, std::size_t index) {
  const KeyArrival& arrival = con.arrivals().at(index);
  if (arrival.frames_shown == 0) return Seen();
  return Seen(con.frames().at(arrival.frames_shown - 1));
}

Seen seen_at_last_key(const HeadlessConsole& con) {
  if (con.arrivals().empty()) return Seen();
  return seen_at_key(con, con.arrivals().size() - 1);
}

std::vector<Seen> seen_at_keys(const HeadlessConsole& con) {
  std::vector<Seen> all;
  for (std::size_t i = 0; i < con.arrivals().size(); ++i) all.push_back(seen_at_key(con, i));
  return all;
}

std::vector<Seen> frames_seen(const HeadlessConsole& con, std::size_t first) {
  std::vector<Seen> all;
  for (std::size_t i = first; i < con.frames().size(); ++i) all.emplace_back(con.frames()[i]);
  return all;
}

NextText next_text(HeadlessConsole& con) {
  // A smiling face: a character the game never prints.
  constexpr char mark = '\x01';
  con.look();
  // A copy, so it keeps the old cells while the mark is printed and shown.
  const ScreenCells before = con.on_view().cells;
  con.print_text(std::string(1, mark));
  con.look();
  const ScreenCells& after = con.on_view().cells;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int col = 1; col <= screen_columns; ++col) {
      const auto r = static_cast<std::size_t>(row - 1);
      const auto c = static_cast<std::size_t>(col - 1);
      // Comparing with the earlier cells keeps a mark left by a previous call, which is not
      // erased, from being taken for the new one.
      if (after[r][c].ch == mark && !(after[r][c] == before[r][c])) {
        return {row, col, after[r][c].fg, after[r][c].bg};
      }
    }
  }
  return {};
}

std::vector<std::string> sounds(const std::vector<std::string>& log) {
  std::vector<std::string> kept;
  // Finding "rest " at position 0 tests for a prefix, so an entry with those letters further in is
  // kept.
  std::copy_if(log.begin(), log.end(), std::back_inserter(kept),
               [](const std::string& entry) { return entry.rfind("rest ", 0) != 0; });
  return kept;
}

int beeps(const std::vector<std::string>& log) {
  return static_cast<int>(std::count(log.begin(), log.end(), "beep"));
}

std::string tone_entry(int hz, int ticks) {
  std::ostringstream text;
  text << "tone " << hz << ' ' << ticks / ticks_per_second;
  return text.str();
}
