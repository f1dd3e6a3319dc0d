// The picture as the canvas takes it: the window renderer's pixels in the
// canvas's byte order, and only the rectangle of the cells drawn since it
// was last sent.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "web/canvas_picture.hpp"

namespace {

// A font whose every glyph lights its top left pixel only, so that the
// foreground and background of a cell both show.
GlyphFont dot_font() {
  GlyphFont font{cell_width, cell_height,
                 std::vector<std::uint8_t>(std::size_t{256} * cell_width * cell_height, 0)};
  for (int ch = 0; ch < 256; ++ch) {
    font.bits[static_cast<std::size_t>(ch) * cell_width * cell_height] = 1;
  }
  return font;
}

// The canvas's pixel at x, y as 0xRRGGBB, and whether it is opaque.
std::uint32_t canvas_pixel(const CanvasPicture& canvas, int x, int y, bool& opaque) {
  const std::size_t at =
      (static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)) * 4;
  const std::vector<std::uint8_t>& rgba = canvas.rgba();
  opaque = rgba[at + 3] == 0xFF;
  return (std::uint32_t{rgba[at]} << 16) | (std::uint32_t{rgba[at + 1]} << 8) | rgba[at + 2];
}

TEST(CanvasPicture, TheCanvasBytesAreTheRenderersPixels) {
  const GlyphFont font = dot_font();
  CanvasPicture canvas;
  TextScreen screen;
  screen.set_colors(14, 1);
  screen.move_cursor(3, 5);
  screen.print_text("AB");
  PixelImage expected = blank_picture();
  render_screen(expected, font, screen, false);
  for (int row = 1; row <= screen_rows; ++row) {
    for (int col = 1; col <= screen_columns; ++col) {
      canvas.draw_cell(font, row, col, screen.cell(row, col), false);
    }
  }
  int wrong = 0;
  for (int y = 0; y < picture_height; ++y) {
    for (int x = 0; x < picture_width; ++x) {
      bool opaque = false;
      if (canvas_pixel(canvas, x, y, opaque) != (expected.at(x, y) & 0xFFFFFF) || !opaque) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  bool opaque = false;
  EXPECT_EQ(canvas_pixel(canvas, 4 * cell_width, 2 * cell_height, opaque), 0xFFFF55U);  // A's dot
  EXPECT_EQ(canvas_pixel(canvas, 4 * cell_width + 1, 2 * cell_height, opaque), 0x0000AAU);
}

TEST(CanvasPicture, OnlyTheCellsDrawnSinceTheLastTakeAreSent) {
  const GlyphFont font = dot_font();
  CanvasPicture canvas;
  EXPECT_EQ(canvas.take_changed().width, 0) << "nothing drawn yet";
  canvas.draw_cell(font, 19, 27, Cell{' ', 10, 0}, true);
  const PixelRect one = canvas.take_changed();
  EXPECT_EQ(one.x, 26 * cell_width);
  EXPECT_EQ(one.y, 18 * cell_height);
  EXPECT_EQ(one.width, cell_width);
  EXPECT_EQ(one.height, cell_height);
  EXPECT_EQ(canvas.take_changed().width, 0) << "taken once";
  // Two cells far apart: the rectangle around both.
  canvas.draw_cell(font, 2, 38, Cell{'x', 7, 0}, false);
  canvas.draw_cell(font, 5, 3, Cell{'y', 7, 0}, false);
  const PixelRect both = canvas.take_changed();
  EXPECT_EQ(both.x, 2 * cell_width);
  EXPECT_EQ(both.y, 1 * cell_height);
  EXPECT_EQ(both.width, 36 * cell_width);
  EXPECT_EQ(both.height, 4 * cell_height);
  // A cell off the screen draws nothing.
  canvas.draw_cell(font, 26, 1, Cell{}, false);
  EXPECT_EQ(canvas.take_changed().width, 0);
}

}  // namespace
