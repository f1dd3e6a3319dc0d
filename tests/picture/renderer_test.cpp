// Cells to pixels: each cell its glyph in exactly its two colours, at 9 x 16;
// the block cursor; the picture's place in a window of any shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/text_screen.hpp"
#include "picture/renderer.hpp"
#include "tests/picture/vga_font.hpp"

namespace {

// The PC's text colours as its colour display shows them, 0xAARRGGBB.
constexpr std::uint32_t pc_colors[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

class Rendering : public VgaFontTest {};

// A screen that uses every colour as foreground and as background, next to
// each other, with letters, box lines, blocks and the small square.
TextScreen known_screen() {
  TextScreen screen;
  screen.set_colors(14, 1);
  screen.clear_screen();
  screen.move_cursor(1, 1);
  screen.print_text("\xDA\xC4\xC4\xC2\xC4\xC4\xBF Ag \xDB\xDC\xDF\xFE\xB0\xB1\xB2");
  screen.move_cursor(2, 1);
  screen.print_text("\xB3  \xB3  \xB3");
  for (int color = 0; color < 16; ++color) {
    for (int row = 5; row <= 25; ++row) {
      screen.set_colors(color, (color + row) % 16);
      screen.move_cursor(row, 2 * color + 1);
      screen.print_text(std::string(1, static_cast<char>('A' + row)) + "\xFE");
    }
  }
  return screen;
}

// What the renderer must draw: each pixel of each cell the glyph's
// foreground or the background colour.
std::uint32_t expected_pixel(const GlyphFont& font, const TextScreen& screen, int x, int y) {
  const Cell& cell = screen.cell(y / 16 + 1, x / 9 + 1);
  return font.pixel(cell.ch, x % 9, y % 16) ? pc_colors[cell.fg] : pc_colors[cell.bg];
}

TEST_F(Rendering, EveryCellIsItsGlyphInItsTwoColors) {
  const TextScreen screen = known_screen();
  PixelImage picture = blank_picture();
  ASSERT_EQ(picture.width, 360);
  ASSERT_EQ(picture.height, 400);
  render_screen(picture, font(), screen, true);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 360; ++x) {
      ASSERT_EQ(picture.at(x, y), expected_pixel(font(), screen, x, y)) << x << ", " << y;
    }
  }
}

TEST_F(Rendering, ACellFillsItsOwnNineBySixteenPixelsAndNoOthers) {
  PixelImage picture = blank_picture();
  render_cell(picture, font(), 3, 5, Cell{219, 15, 0});
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 360; ++x) {
      const bool inside = x >= 36 && x < 45 && y >= 32 && y < 48;
      ASSERT_EQ(picture.at(x, y), inside ? pc_colors[15] : pc_colors[0]) << x << ", " << y;
    }
  }
  const PixelImage before = picture;
  render_cell(picture, font(), 0, 5, Cell{219, 15, 0});
  render_cell(picture, font(), 26, 5, Cell{219, 15, 0});
  render_cell(picture, font(), 3, 41, Cell{219, 15, 0});
  EXPECT_TRUE(picture.pixels == before.pixels);
}

TEST_F(Rendering, ColorsAreThePcsSixteen) {
  PixelImage picture = blank_picture();
  for (int color = 0; color < 16; ++color) {
    render_cell(picture, font(), 1, color + 1, Cell{219, static_cast<std::uint8_t>(color), 0});
    render_cell(picture, font(), 2, color + 1, Cell{' ', 0, static_cast<std::uint8_t>(color)});
    EXPECT_EQ(picture.at(color * 9 + 4, 8), pc_colors[color]) << color;
    EXPECT_EQ(picture.at(color * 9 + 4, 24), pc_colors[color]) << color;
  }
}

// The pixels of one cell of a picture at 9 x 16, row by row.
std::vector<std::uint32_t> cell_pixels(const PixelImage& picture, int row, int col) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 9; ++x) pixels.push_back(picture.at((col - 1) * 9 + x, (row - 1) * 16 + y));
  }
  return pixels;
}

TEST_F(Rendering, TheCursorIsABlockInTheCellsForegroundWhenShownAndOn) {
  TextScreen screen;
  screen.set_colors(14, 1);
  screen.move_cursor(7, 12);
  screen.print_text("A");
  screen.move_cursor(7, 12);
  const std::vector<std::uint32_t> block(std::size_t{16} * 9, pc_colors[14]);

  PixelImage glyph = blank_picture();
  render_screen(glyph, font(), screen, true);  // the cursor is hidden
  EXPECT_NE(cell_pixels(glyph, 7, 12), block);

  screen.show_cursor(true);
  PixelImage on = blank_picture();
  render_screen(on, font(), screen, true);
  EXPECT_EQ(cell_pixels(on, 7, 12), block);
  PixelImage erased = on;
  render_cell(erased, font(), 7, 12, screen.cell(7, 12));
  EXPECT_TRUE(erased.pixels == glyph.pixels) << "the cursor changed another cell";

  PixelImage off = blank_picture();
  render_screen(off, font(), screen, false);  // the blink's dark phase
  EXPECT_TRUE(off.pixels == glyph.pixels);

  screen.move_cursor(7, 40);  // text to the edge leaves the cursor one past it, on no cell
  screen.print_text("B");
  ASSERT_EQ(screen.cursor_column(), 41);
  PixelImage past = blank_picture();
  render_screen(past, font(), screen, true);
  PixelImage dark = blank_picture();
  render_screen(dark, font(), screen, false);
  EXPECT_TRUE(past.pixels == dark.pixels);
}

TEST(FitPicture, TheLargest4By3RectangleOrAnExactMultipleNearItCentred) {
  const struct {
    int width;
    int height;
    PixelRect view;
  } cases[] = {
      {1067, 800, {0, 0, 1067, 800}},  // 4:3 at the picture's 800 lines
      {1080, 800, {0, 0, 1080, 800}},  // 3 x 2 pixels a texel: exact, and 1.25 % from 4:3
      {1100, 800, {10, 0, 1080, 800}},
      {1079, 800, {6, 0, 1067, 800}},    // no room for the exact one
      {1080, 801, {0, 0, 1080, 800}},    // larger than the 4:3 one, 1068 x 801
      {1100, 825, {0, 0, 1100, 825}},    // the 4:3 one is larger than 1080 x 800
      {2160, 1600, {0, 0, 2160, 1600}},  // 6 x 4
      {360, 400, {0, 65, 360, 270}},     // 1 x 1 is far from 4:3
      {1024, 768, {0, 0, 1024, 768}},    // exactly 4:3
      {640, 480, {0, 0, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {1921, 1080, {240, 0, 1440, 1080}},
      {1366, 768, {171, 0, 1024, 768}},
      {800, 1200, {0, 300, 800, 600}},  // tall: bars above and below
      {1000, 1001, {0, 125, 1000, 750}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const PixelRect v = fit_picture(c.width, c.height);
    EXPECT_EQ(v.x, c.view.x) << c.width << " x " << c.height;
    EXPECT_EQ(v.y, c.view.y) << c.width << " x " << c.height;
    EXPECT_EQ(v.width, c.view.width) << c.width << " x " << c.height;
    EXPECT_EQ(v.height, c.view.height) << c.width << " x " << c.height;
  }
}

}  // namespace
