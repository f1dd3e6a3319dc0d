#pragma once

#include <string>
#include <string_view>

// What the game uses of a terminal's description, loaded once from the
// terminfo database: the strings as bytes (their padding left out), the
// number of colours and the key strings. A plain value, so that the frame
// writer can be given any terminal's set, the tests' literal ones included.
struct TerminalCaps {
  std::string cup;    // move to row, column (from 0)
  std::string hpa;    // move to a column of the same row
  std::string cuf1;   // one column right
  std::string csr;    // the scrolling region, first and last row
  std::string ind;    // scroll up one line (at the region's last row)
  std::string clear;  // clear the screen and home the cursor
  std::string sgr0;   // the terminal's own colours, no attributes
  std::string op;     // the terminal's own colour pair, attributes kept
  std::string setaf;  // foreground colour
  std::string setab;  // background colour
  std::string bold;
  std::string rev;
  std::string civis;  // hide the cursor
  std::string cnorm;  // show the cursor as usual
  std::string cvvis;  // make the cursor stand out
  std::string ss;     // set the cursor style (DECSCUSR)
  std::string smcup;  // enter the alternate screen
  std::string rmcup;  // leave it
  std::string smkx;   // keypad transmit mode on
  std::string rmkx;   // and off
  std::string bel;    // the bell
  std::string cs;     // set the cursor's colour (a colour name or rgb:rr/gg/bb)
  std::string cr;     // the terminal's own cursor colour back
  std::string flash;  // the visible bell (on some, the whole screen reversed and back)
  // Colours: 0 for none; 0x1000000 and more for direct colour.
  int colors = 0;
};

// The colours the game can show on a terminal: none (reverse and bold stand
// in), the 8 dark ones (bold makes a foreground bright), the 16 ANSI ones,
// the fixed 256-colour table, or the PC's exact red, green and blue.
enum class ColorTier { none, eight, sixteen, table256, direct };

ColorTier color_tier(const TerminalCaps& caps);

// A capability string without its padding ("$<5>", "$<2*/>").
std::string without_padding(std::string_view value);

// Makes a set as read from the database ready for the writer: padding left
// out, and on a direct-colour terminal every colour sent as red, green and
// blue (see always_rgb).
TerminalCaps finished_caps(TerminalCaps raw);

// Whether a COLORFGBG value ("0;default;15", as some terminals set it for
// what runs in them) names a light background: white or light grey.
bool light_background(std::string_view colorfgbg);

// Reads the description of the terminal type term for the terminal on fd;
// false, with reason, when the database does not know it.
bool load_terminal_caps(const std::string& term, int fd, TerminalCaps& caps, std::string& reason);

// A parameterised capability with its numbers or its text filled in; "" when
// the capability is empty.
std::string with_numbers(const std::string& cap, int first, int second = 0);
std::string with_text(const std::string& cap, const std::string& text);
