/*
 * Does two separate jobs. One writes a text screen as SVG in layers, backgrounds, then characters,
 * then the cursor, each painted over the one before. The other reads a key script into keys and
 * codes, and turns a code into the fractions that a random source should give. A code's length
 * sets its level and the level sets how many letters it may use; the check and the conversion both
 * rely on this rule. Nothing is kept between calls.
 */
#include "tools/screen_picture.hpp"

#include <array>
#include <cstdint>
#include <sstream>
#include <utility>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace {

// The PC's 16 text colours, as its colour display shows them.
constexpr std::array<const char*, 16> pc_palette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// The PC's 40-column characters are twice as wide as its 80-column ones; a
// monospace font widened by this much fills a cell in the same way.
constexpr double glyph_widening = 1.35;
constexpr int font_size = 18;
constexpr int baseline = 15;  // from the top of a cell

// One screen character as XML text.
std::string glyph_text(std::uint8_t ch) {
  // These three are markup in XML; other codes go from CP437 to Unicode and out as UTF-8.
  switch (ch) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      break;
  }
  std::string out;
  append_utf8(out, cp437_to_unicode(ch));
  return out;
}

// For element text only: quotes stay as they are, so the result does not suit an attribute value.
std::string escape(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else {
      out += ch;
    }
  }
  return out;
}

// The stream's default format keeps six significant digits: 8 / 1.35 is written as 5.92593.
std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The backgrounds of a row, one rectangle per run of cells of one colour.
void draw_backgrounds(std::ostream& out, const TextScreen& screen, int row) {
  const int y = (row - 1) * cell_height;
  int col = 1;
  while (col <= screen_columns) {
    const int bg = screen.cell(row, col).bg;
    // end is the last column of the run, not one past it: columns 3 to 7 give x 32 and width 80.
    int end = col;
    while (end < screen_columns && screen.cell(row, end + 1).bg == bg) ++end;
    out << "    <rect x=\"" << (col - 1) * cell_width << "\" y=\"" << y << "\" width=\""
        << (end - col + 1) * cell_width << "\" height=\"" << cell_height << "\" fill=\""
        << palette_color(bg) << "\"/>\n";
    col = end + 1;
  }
}

// The characters of a row: a group per run of one foreground, and in it one
// text element per character, placed at the middle of its own cell (a list
// of positions in one element is not drawn alike everywhere).
void draw_characters(std::ostream& out, const TextScreen& screen, int row) {
  const int y = (row - 1) * cell_height + baseline;
  int col = 1;
  while (col <= screen_columns) {
    const Cell& first = screen.cell(row, col);
    // Blanks are passed over before a group is opened, so a blank row writes nothing and first is
    // a character to be drawn.
    if (cp437_blank(first.ch)) {
      ++col;
      continue;
    }
    out << "    <g fill=\"" << palette_color(first.fg) << "\">";
    for (; col <= screen_columns; ++col) {
      const Cell& cell = screen.cell(row, col);
      // A blank shows no foreground, so it does not end the group even if its colour differs.
      if (cp437_blank(cell.ch)) continue;
      // col stays on the character of the new colour, and the outer loop opens the next group with
      // it.
      if (cell.fg != first.fg) break;
      // The enclosing group stretches x by glyph_widening, so x is divided by it here: the middle
      // of column 3 is 40, written as 29.6296 and drawn at 40 again.
      out << "<text x=\"" << number(((col - 1) * cell_width + cell_width / 2.0) / glyph_widening)
          << "\" y=\"" << y << "\">" << glyph_text(cell.ch) << "</text>";
    }
    out << "</g>\n";
  }
}

// The PC cursor: a full block in the cell's foreground colour, blinking.
void draw_cursor(std::ostream& out, const TextScreen& screen) {
  const int row = screen.cursor_row();
  const int col = screen.cursor_column();
  if (!screen.cursor_visible() || row < 1 || row > screen_rows || col < 1 || col > screen_columns) {
    return;
  }
  // Two discrete values share the 0.53 s evenly, so the block is lit for about 0.27 s and gone for
  // as long.
  out << R"(  <rect class="cursor" x=")" << (col - 1) * cell_width << "\" y=\""
      << (row - 1) * cell_height << "\" width=\"" << cell_width << "\" height=\"" << cell_height
      << "\" fill=\"" << palette_color(screen.cell(row, col).fg) << "\">\n"
      << "    <animate attributeName=\"opacity\" values=\"1;0\" dur=\"0.53s\" calcMode=\"discrete\""
         " repeatCount=\"indefinite\"/>\n"
      << "  </rect>\n";
}

// Names match exactly, capitals included. known tells success; the empty key returned for an
// unknown name is not to be pressed.
Key named_key(std::string_view name, bool& known) {
  static const std::array<std::pair<std::string_view, Key>, 14> names = {{
      {"Enter", Key(1, '\r')},
      {"Esc", Key(1, '\x1b')},
      {"Space", Key(1, ' ')},
      {"Tab", Key(1, '\t')},
      {"Backspace", Key(1, '\b')},
      {"lt", Key(1, '<')},
      {"Up", extended_key(scan::up)},
      {"Down", extended_key(scan::down)},
      {"Left", extended_key(scan::left)},
      {"Right", extended_key(scan::right)},
      {"Home", extended_key(scan::home)},
      {"End", extended_key(scan::end)},
      {"PgUp", extended_key(scan::page_up)},
      {"PgDn", extended_key(scan::page_down)},
  }};
  for (const auto& [key_name, key] : names) {
    if (key_name == name) {
      known = true;
      return key;
    }
  }
  known = false;
  return {};
}

// The skill level whose codes have this many letters, or 0.
int level_of_code(std::size_t length) {
  // Three letters are level 1 and six are level 4.
  return length >= 3 && length <= 6 ? static_cast<int>(length) - 2 : 0;
}

bool valid_code(const std::string& code, std::string& error) {
  const int level = level_of_code(code.size());
  if (level == 0) {
    error = "a code has 3 to 6 letters: " + code;
    return false;
  }
  // The last of the level's 2 * level + 8 letters: J at level 1, P at level 4. code_numbers uses
  // the same count, so the two must change together.
  const char last_letter = static_cast<char>('A' + 2 * level + 7);
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (code[i] < 'A' || code[i] > last_letter) {
      error = "at level " + std::to_string(level) + " a code uses the letters A to " +
              std::string(1, last_letter) + ": " + code;
      return false;
    }
    // find gives the first place of the letter, so a repeat finds an earlier one: in ABCA the last
    // A, at 3, finds 0.
    if (code.find(code[i]) != i) {
      error = "a code never repeats a letter: " + code;
      return false;
    }
  }
  return true;
}

}  // namespace

// The mask keeps the index inside the table for any int: 16 gives colour 0 and -1 gives colour 15.
std::string palette_color(int color) { return pc_palette[static_cast<std::size_t>(color) & 15U]; }

std::string screen_svg(const TextScreen& screen, std::string_view title) {
  const int width = screen_columns * cell_width;
  const int height = screen_rows * cell_height;
  std::ostringstream out;
  out << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
      << "  <title>" << escape(title) << "</title>\n"
      << "  <g shape-rendering=\"crispEdges\">\n";
  for (int row = 1; row <= screen_rows; ++row) draw_backgrounds(out, screen, row);
  out << "  </g>\n"
      << "  <g transform=\"scale(" << glyph_widening << " 1)\" text-anchor=\"middle\""
      << " font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, Menlo, monospace\""
      << " font-size=\"" << font_size << "\" font-weight=\"bold\">\n";
  for (int row = 1; row <= screen_rows; ++row) draw_characters(out, screen, row);
  out << "  </g>\n";
  // Drawn outside the stretched group, so its coordinates are plain picture pixels.
  draw_cursor(out, screen);
  out << "</svg>\n";
  return out.str();
}

// script is emptied first, but after a false return it still holds what was read before the error.
bool parse_key_script(std::string_view text, KeyScript& script, std::string& error) {
  script = KeyScript{};
  std::size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == '<') {
      const std::size_t close = text.find('>', i);
      if (close == std::string_view::npos) {
        error = "a key name is not closed: " + std::string(text.substr(i));
        return false;
      }
      const std::string_view name = text.substr(i + 1, close - i - 1);
      bool known = false;
      const Key key = named_key(name, known);
      if (!known) {
        error = "no key is called <" + std::string(name) + ">";
        return false;
      }
      script.keys.push_back(key);
      i = close + 1;
    } else if (ch == '{') {
      const std::size_t close = text.find('}', i);
      const std::string_view prefix = "{code=";
      // A brace that does not open a code is an error, so "{" cannot be pressed as a key, while a
      // lone "}" or ">" can.
      if (close == std::string_view::npos || text.substr(i, prefix.size()) != prefix) {
        error = "expected {code=LETTERS}: " + std::string(text.substr(i));
        return false;
      }
      std::string code(text.substr(i + prefix.size(), close - i - prefix.size()));
      if (!valid_code(code, error)) return false;
      // The count of keys so far is the moment of the draw: in xA2<Enter>P{code=BFED} five keys
      // come first, so after_keys is 5.
      script.codes.push_back(CodeAt{script.keys.size(), std::move(code)});
      i = close + 1;
    } else {
      script.keys.emplace_back(1, ch);
      ++i;
    }
  }
  return true;
}

std::vector<double> code_numbers(const std::string& code) {
  // Expects a code that valid_code accepts. BFED has four letters, so level 2 and 12 letters: B
  // gives 1.5 / 12 = 0.125 and F gives 5.5 / 12, about 0.458. The added half keeps each number
  // away from the edges of its share, where rounding could pick a neighbour.
  const int letter_count = 2 * level_of_code(code.size()) + 8;
  std::vector<double> numbers;
  for (const char letter : code) {
    numbers.push_back((letter - 'A' + 0.5) / letter_count);
  }
  return numbers;
}
