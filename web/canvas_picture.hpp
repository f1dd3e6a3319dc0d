#pragma once

#include <cstdint>
#include <vector>

#include "console/text_screen.hpp"
#include "picture/glyph_font.hpp"
#include "picture/renderer.hpp"

// The PC's picture as the page's canvas takes it: drawn a cell at a time by
// the window's renderer, scaled to the canvas's size in device pixels by the
// window's sharp rule, and kept as R, G, B and A bytes; with the rectangle
// of the canvas that the cells drawn since it was last sent cover, so that
// only that rectangle goes to the canvas.
class CanvasPicture {
 public:
  // At the picture's own size, 360 x 400.
  CanvasPicture();

  // The canvas is width x height device pixels from now on (the picture
  // fills it); the whole picture is drawn again at the next take.
  void set_size(int width, int height);
  int width() const { return scaler_width_; }
  int height() const { return scaler_height_; }

  // Draws one cell (row and column from 1), as the PC's full block in the
  // cell's foreground when the cursor is lit on it.
  void draw_cell(const GlyphFont& font, int row, int col, const Cell& cell, bool cursor);
  // Scales the cells drawn since the last call into the canvas's pixels,
  // and says which rectangle of the canvas they changed (width 0: none).
  PixelRect take_changed();
  // Row by row, width() pixels a row, 4 bytes a pixel.
  const std::uint8_t* rgba() const { return reinterpret_cast<const std::uint8_t*>(canvas_.data()); }

 private:
  PixelImage picture_;
  PictureScaler scaler_;
  int scaler_width_ = 0;
  int scaler_height_ = 0;
  // The canvas's pixels, each as its R, G, B, A bytes in memory order.
  std::vector<std::uint32_t> canvas_;
  // Cells drawn since the last take: columns and rows from 1 (first > last: none).
  int first_col_ = screen_columns + 1;
  int last_col_ = 0;
  int first_row_ = screen_rows + 1;
  int last_row_ = 0;
};
