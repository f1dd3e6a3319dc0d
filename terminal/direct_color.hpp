#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Direct colour: terminals that take a colour as its red, green and blue
// show the PC's 16 colours exactly.

// The PC's 16 text colours as 0xRRGGBB, the value a direct-colour terminal
// entry takes for a colour.
std::uint32_t pc_rgb(int pc);

// The terminal types to try before TERM itself: where COLORTERM says the
// terminal takes direct colour ("truecolor" or "24bit") but TERM names an
// entry of 256 colours or fewer, the direct-colour entries of the same
// family ("xterm-256color" -> "xterm-direct"), most likely first. None
// where TERM already is one, or COLORTERM says nothing.
std::vector<std::string> direct_color_terms(std::string_view term, std::string_view colorterm);

// A direct-colour setaf or setab that gives every value as red, green and
// blue. The entries send the values below 8 (16, 256) as the terminal's own
// table colours, so black, 0x000000, would be the theme's black: every such
// test is made one that never holds, and the rest of the string, in the
// terminal's own syntax, is kept.
std::string always_rgb(std::string_view set_color);
