// The picture as the canvas takes it: the window renderer's pixels scaled by
// the window's rule to the canvas's size, in the canvas's byte order, and
// only the rectangle of the cells drawn since it was last sent.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width()) +
       static_cast<std::size_t>(x)) *
      4;
  const std::uint8_t* rgba = canvas.rgba();
  opaque = rgba[at + 3] == 0xFF;
  return (std::uint32_t{rgba[at]} << 16) | (std::uint32_t{rgba[at + 1]} << 8) | rgba[at + 2];
}

// Every cell of the screen drawn on the canvas.
void draw_screen(CanvasPicture& canvas, const GlyphFont& font, const TextScreen& screen) {
  for (int row = 1; row <= screen_rows; ++row) {
    for (int col = 1; col <= screen_columns; ++col) {
      canvas.draw_cell(font, row, col, screen.cell(row, col), false);
    }
  }
}

// The canvas pixels that differ from the window's picture of the screen
// scaled to the canvas's size.
int wrong_pixels(const CanvasPicture& canvas, const GlyphFont& font, const TextScreen& screen) {
  PixelImage picture = blank_picture();
  render_screen(picture, font, screen, false);
  const PixelImage expected = scale_picture(picture, canvas.width(), canvas.height());
  int wrong = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      bool opaque = false;
      if (canvas_pixel(canvas, x, y, opaque) != (expected.at(x, y) & 0xFFFFFF) || !opaque) ++wrong;
    }
  }
  return wrong;
}

// At the picture's size, at a whole multiple and at sizes where texel edges
// cross pixels, the canvas is the window's picture scaled, after the whole
// screen is drawn and again after a few cells changed and only their
// rectangle was scaled; a new size draws everything again.
TEST(CanvasPicture, TheCanvasIsTheWindowsPictureScaledToItsSize) {
  const GlyphFont font = dot_font();
  for (const auto& [width, height] :
       {std::pair{360, 400}, std::pair{1080, 800}, std::pair{1067, 800}, std::pair{457, 343}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    CanvasPicture canvas;
    canvas.set_size(width, height);
    TextScreen screen;
    screen.set_colors(14, 1);
    screen.move_cursor(3, 5);
    screen.print_text("AB");
    draw_screen(canvas, font, screen);
    PixelRect area = canvas.take_changed();
    EXPECT_EQ(area.width, width);
    EXPECT_EQ(area.height, height);
    EXPECT_EQ(wrong_pixels(canvas, font, screen), 0);
    screen.set_colors(12, 2);
    screen.move_cursor(3, 6);
    screen.print_text("C");
    canvas.draw_cell(font, 3, 6, screen.cell(3, 6), false);
    area = canvas.take_changed();
    EXPECT_LT(area.width, width / 10);
    EXPECT_EQ(wrong_pixels(canvas, font, screen), 0);
    canvas.set_size(height, width);
    EXPECT_EQ(canvas.take_changed().width, height);
    EXPECT_EQ(wrong_pixels(canvas, font, screen), 0);
  }
  CanvasPicture canvas;
  canvas.draw_cell(font, 3, 5, Cell{'A', 14, 1}, false);
  canvas.take_changed();
  bool opaque = false;
  EXPECT_EQ(canvas_pixel(canvas, 4 * cell_width, 2 * cell_height, opaque), 0xFFFF55U);  // A's dot
  EXPECT_EQ(canvas_pixel(canvas, 4 * cell_width + 1, 2 * cell_height, opaque), 0x0000AAU);
  EXPECT_TRUE(opaque);
}

TEST(CanvasPicture, OnlyTheCellsDrawnSinceTheLastTakeAreSent) {
  const GlyphFont font = dot_font();
  CanvasPicture canvas;
  EXPECT_EQ(canvas.take_changed().width, picture_width) << "a new canvas is drawn whole";
  EXPECT_EQ(canvas.take_changed().width, 0) << "nothing drawn since";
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
