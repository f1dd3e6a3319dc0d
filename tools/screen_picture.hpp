#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/text_screen.hpp"

// Pictures of the screen for the README: the 40 x 25 cells in the PC palette,
// the characters as Unicode, the block cursor where it is shown.

// Size of one cell in the picture, in pixels: about the shape of a cell of
// the PC's 40-column mode on a 4:3 monitor.
constexpr int cell_width = 16;
constexpr int cell_height = 20;

// "#RRGGBB" of a PC text colour, 0 to 15.
std::string palette_color(int color);

// The whole screen as an SVG document; title names the picture.
std::string screen_svg(const TextScreen& screen, std::string_view title);

// A key script: the keys pressed one by one while the game waits, and the
// codes to draw, each as soon as a given number of keys has been read.
struct CodeAt {
  std::size_t after_keys = 0;  // drawn once this many keys have been read
  std::string code;            // distinct capitals, 3 to 6 of them
};

struct KeyScript {
  std::vector<Key> keys;
  std::vector<CodeAt> codes;
};

// Reads a key script. Every character is a key, except:
//   <Enter> <Esc> <Space> <Tab> <Backspace>, <Up> <Down> <Left> <Right>
//   <Home> <End> <PgUp> <PgDn>, and <lt> for "<";
//   {code=BFED}: the next game draws this code. Put it right after the key
//   that starts the game (P in the main menu).
// Returns false and says why in error when the script cannot be read.
bool parse_key_script(std::string_view text, KeyScript& script, std::string& error);

// The random numbers that make new_code draw code: one per letter, in the
// middle of the letter's share of [0, 1) at the code's skill level.
std::vector<double> code_numbers(const std::string& code);
