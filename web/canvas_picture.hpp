#pragma once

#include <cstdint>
#include <vector>

#include "console/text_screen.hpp"
#include "picture/glyph_font.hpp"
#include "picture/renderer.hpp"

// The PC's picture as the page's canvas takes it: 360 x 400 pixels of R, G,
// B and A bytes, drawn a cell at a time by the window's renderer, and the
// rectangle of the cells drawn since the canvas was last sent them, so that
// only that rectangle goes to the canvas.
class CanvasPicture {
 public:
  CanvasPicture();

  // Draws one cell (row and column from 1), as the PC's full block in the
  // cell's foreground when the cursor is lit on it.
  void draw_cell(const GlyphFont& font, int row, int col, const Cell& cell, bool cursor);
  // The pixels of the cells drawn since the last call (width 0: none), and
  // a fresh start for the next.
  PixelRect take_changed();
  // Row by row, 4 bytes a pixel.
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  PixelImage picture_;
  std::vector<std::uint8_t> rgba_;
  // Cells drawn since the last take: columns and rows from 1 (first > last: none).
  int first_col_ = screen_columns + 1;
  int last_col_ = 0;
  int first_row_ = screen_rows + 1;
  int last_row_ = 0;
};
