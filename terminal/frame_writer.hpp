#pragma once

#include <array>
#include <string>

#include "console/console_core.hpp"
#include "terminal/terminal_caps.hpp"

// What the terminal has now, as far as the writer knows: its size, where its
// cursor stands, the colours and attributes it draws with, and whether its
// cursor shows.
struct TerminalState {
  int lines = 24;
  int columns = 80;
  // The terminal's cursor, from 0; -1 where it is not known.
  int row = -1;
  int column = -1;
  // Whether own_colors, fg, bg, bold and reverse are what the terminal has.
  bool colors_known = false;
  // The terminal's own colours (after sgr0 or op), not the game's.
  bool own_colors = true;
  int fg = 7;  // the PC colours last set, where not own_colors
  int bg = 0;
  bool bold = false;
  bool reverse = false;
  // -1 not known, 0 hidden, 1 shown.
  int cursor_shown = -1;
  // The game's blinking block was set since the cursor last took its usual shape.
  bool block_sent = false;
};

// The one writer of the terminal: it turns frames into the terminal's bytes,
// given its capabilities and what it has now. It does no input or output;
// the console sends what it writes, in one piece.
//
// The 40 x 25 screen is drawn centred; the margins keep the terminal's own
// colours; with 24 lines row 25 is left out. Only what changed is written,
// and only the colours the terminal does not have already.
class FrameWriter {
 public:
  // ascii: the code page 437 characters drawn as plain ASCII stand-ins.
  FrameWriter(TerminalCaps caps, const std::array<bool, 256>& ascii);

  const TerminalCaps& caps() const { return caps_; }
  const TerminalState& state() const { return state_; }
  ColorTier tier() const { return tier_; }

  // The user's own cursor style, given back on leaving: the DECSCUSR number
  // the terminal reported. Without it the style goes back to the terminal's
  // default (Ss with 0).
  void set_own_cursor_style(int style);
  // The cursor's colour while the game runs, and the bytes that give the
  // terminal's own back (from Cr, or the colour the terminal reported).
  void set_cursor_color(std::string set, std::string restore);

  // Whether the terminal's visible bell is its whole screen in reverse video
  // and back (DECSCNM), which the screen can then also be put in for a game.
  bool can_reverse_screen() const;
  // The whole screen in reverse video while the game runs, and normal again
  // on leaving. On a light theme whose cursor colour can neither be asked
  // nor set back, this lights the terminal's usual cursor (its text colour,
  // now the theme's white) on the game's black cells without touching its
  // colour; the game's cells keep their own colours, only the margins show
  // the theme reversed.
  void reverse_screen();

  // A new size: where the cursor stands is no longer known.
  void resize(int lines, int columns);
  // Whether the screen fits (40 x 24 at least).
  bool fits() const;
  // Where the screen's first row and column are drawn (from 0).
  int top() const;
  int left() const;

  // Taking the terminal: the alternate screen, the keypad, the cursor hidden
  // and coloured.
  void enter(std::string& out);
  // The next frame in place of the one shown. With change.whole the terminal
  // is cleared first, margins and all.
  void frame(const FrameUpdate& update, std::string& out);
  // The request to make the terminal larger, centred in what there is.
  void size_request(std::string& out);
  void bell(std::string& out) const;
  // Giving the terminal back, the same bytes at the end, on a signal and in a
  // crash: the terminal's own colours, the screen cleared, the cursor's
  // shape, colour and visibility, the keypad, the normal screen.
  std::string leave() const;
  // Back from a stop: nothing of the terminal is known.
  void forget();

 private:
  void move_to(int row, int column, std::string& out);
  void set_colors(int fg, int bg, std::string& out);
  void own_colors(std::string& out);
  void add_glyph(std::uint8_t ch, std::string& out) const;
  void write_cell(const ScreenCells& next, int row, int col, std::string& out);
  bool scroll_rows(std::string& out);
  void clear(std::string& out);
  void place_cursor(const CursorSpot& cursor, std::string& out);

  TerminalCaps caps_;
  ColorTier tier_;
  std::array<bool, 256> ascii_{};
  TerminalState state_;
  // The game's cursor: a blinking block (Ss 1), or where the terminal has no
  // styles, its standing-out cursor (cvvis); "" where it has neither.
  std::string block_cursor_;
  // The user's cursor shape, given back at the end.
  std::string own_cursor_;
  // Whether cnorm sets the usual shape, so that the block follows it each time.
  bool show_resets_shape_ = false;
  std::string set_cursor_color_;
  std::string restore_cursor_color_;
  bool reverse_screen_ = false;
};
