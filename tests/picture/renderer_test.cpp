// Cells to pixels: each cell its glyph in exactly its two colours, at 9 x 16
// and stretched to 4:3 by nearest neighbour; the block cursor; the picture's
// place in a window of any shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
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

TEST_F(Rendering, EveryCellIsItsGlyphInItsTwoColours) {
  const TextScreen screen = known_screen();
  Picture picture = blank_picture();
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
  Picture picture = blank_picture();
  render_cell(picture, font(), 3, 5, Cell{219, 15, 0});
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 360; ++x) {
      const bool inside = x >= 36 && x < 45 && y >= 32 && y < 48;
      ASSERT_EQ(picture.at(x, y), inside ? pc_colors[15] : pc_colors[0]) << x << ", " << y;
    }
  }
  const Picture before = picture;
  render_cell(picture, font(), 0, 5, Cell{219, 15, 0});
  render_cell(picture, font(), 26, 5, Cell{219, 15, 0});
  render_cell(picture, font(), 3, 41, Cell{219, 15, 0});
  EXPECT_TRUE(picture.pixels == before.pixels);
}

TEST_F(Rendering, ColoursAreThePcsSixteen) {
  Picture picture = blank_picture();
  for (int color = 0; color < 16; ++color) {
    render_cell(picture, font(), 1, color + 1, Cell{219, static_cast<std::uint8_t>(color), 0});
    render_cell(picture, font(), 2, color + 1, Cell{' ', 0, static_cast<std::uint8_t>(color)});
    EXPECT_EQ(picture.at(color * 9 + 4, 8), pc_colors[color]) << color;
    EXPECT_EQ(picture.at(color * 9 + 4, 24), pc_colors[color]) << color;
  }
}

// The pixels of one cell of a picture at 9 x 16, row by row.
std::vector<std::uint32_t> cell_pixels(const Picture& picture, int row, int col) {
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

  Picture glyph = blank_picture();
  render_screen(glyph, font(), screen, true);  // the cursor is hidden
  EXPECT_NE(cell_pixels(glyph, 7, 12), block);

  screen.show_cursor(true);
  Picture on = blank_picture();
  render_screen(on, font(), screen, true);
  EXPECT_EQ(cell_pixels(on, 7, 12), block);
  Picture erased = on;
  render_cell(erased, font(), 7, 12, screen.cell(7, 12));
  EXPECT_TRUE(erased.pixels == glyph.pixels) << "the cursor changed another cell";

  Picture off = blank_picture();
  render_screen(off, font(), screen, false);  // the blink's dark phase
  EXPECT_TRUE(off.pixels == glyph.pixels);

  screen.move_cursor(7, 40);  // text to the edge leaves the cursor one past it, on no cell
  screen.print_text("B");
  ASSERT_EQ(screen.cursor_column(), 41);
  Picture past = blank_picture();
  render_screen(past, font(), screen, true);
  Picture dark = blank_picture();
  render_screen(dark, font(), screen, false);
  EXPECT_TRUE(past.pixels == dark.pixels);
}

// The source pixel whose area holds the centre of output pixel out.
int nearest_source(int out, int source_size, int output_size) {
  return static_cast<int>(std::floor((out + 0.5) * source_size / output_size));
}

TEST_F(Rendering, StretchedTo4By3EveryPixelIsTheNearestSourcePixel) {
  const TextScreen screen = known_screen();
  Picture picture = blank_picture();
  render_screen(picture, font(), screen, true);
  const Picture scaled = scale_nearest(picture, 1067, 800);
  ASSERT_EQ(scaled.width, 1067);
  ASSERT_EQ(scaled.height, 800);
  ASSERT_EQ(scaled.pixels.size(), 1067U * 800U);
  std::set<int> columns_shown;
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1067; ++x) {
      const int sx = nearest_source(x, 360, 1067);
      const int sy = nearest_source(y, 400, 800);
      columns_shown.insert(sx);
      ASSERT_EQ(scaled.at(x, y), picture.at(sx, sy)) << x << ", " << y;
    }
  }
  EXPECT_EQ(columns_shown.size(), 360U) << "a one-pixel stroke would vanish";

  // The area of a cell, the output pixels whose centres lie in it, shows
  // only that cell's two colours.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 40; ++col) {
      const Cell& cell = screen.cell(row, col);
      const std::set<std::uint32_t> allowed = {pc_colors[cell.fg], pc_colors[cell.bg]};
      const auto first_x = static_cast<int>(std::ceil((col - 1) * 9 * 1067.0 / 360 - 0.5));
      const auto end_x = static_cast<int>(std::ceil(col * 9 * 1067.0 / 360 - 0.5));
      for (int y = (row - 1) * 32; y < row * 32; ++y) {
        for (int x = first_x; x < end_x; ++x) {
          ASSERT_EQ(allowed.count(scaled.at(x, y)), 1U) << "cell " << row << ", " << col;
        }
      }
    }
  }
}

TEST_F(Rendering, AtWholeScalesEveryPixelBecomesASquareOfItself) {
  Picture picture = blank_picture();
  render_screen(picture, font(), known_screen(), true);
  EXPECT_TRUE(scale_nearest(picture, 360, 400).pixels == picture.pixels);
  const Picture doubled = scale_nearest(picture, 720, 800);
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 720; ++x) ASSERT_EQ(doubled.at(x, y), picture.at(x / 2, y / 2));
  }
  EXPECT_TRUE(scale_nearest(picture, 0, 800).pixels.empty());
}

// Drawing only changed cells: each cell's rectangle drawn on its own, in a
// viewport with bars around it, must give the pixels of the whole picture
// scaled, and touch nothing outside what it covers.
TEST_F(Rendering, ACellDrawnAloneGetsThePixelsOfTheWholePictureScaled) {
  Picture picture = blank_picture();
  render_screen(picture, font(), known_screen(), true);
  constexpr std::uint32_t untouched = 0x12345678;
  for (const Viewport view :
       {Viewport{0, 0, 1067, 800}, Viewport{171, 0, 1024, 768}, Viewport{0, 125, 300, 225}}) {
    const int width = view.x * 2 + view.width;
    const int height = view.y * 2 + view.height;
    const Picture whole = scale_nearest(picture, view.width, view.height);
    const PictureScaler scaler(picture_width, picture_height, view);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, untouched);
    std::set<std::pair<int, int>> drawn;
    for (int row = 1; row <= 25; row += 3) {
      for (int col = 1; col <= 40; col += 7) {
        const PixelRect cell{(col - 1) * 9, (row - 1) * 16, 9, 16};
        const PixelRect area = scaler.covered(cell);
        scaler.draw(picture, cell,
                    out.data() + static_cast<std::ptrdiff_t>(area.y) * width + area.x, width);
        for (int y = area.y; y < area.y + area.height; ++y) {
          for (int x = area.x; x < area.x + area.width; ++x) drawn.insert({x, y});
        }
      }
    }
    ASSERT_FALSE(drawn.empty());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t got = out[static_cast<std::size_t>(y) * width + x];
        if (drawn.count({x, y}) == 0) {
          ASSERT_EQ(got, untouched) << x << ", " << y << " in " << view.width;
        } else {
          ASSERT_EQ(got, whole.at(x - view.x, y - view.y))
              << x << ", " << y << " in " << view.width;
        }
      }
    }
    // The whole picture covers the whole viewport, and nothing covers nothing.
    const PixelRect all = scaler.covered({0, 0, picture_width, picture_height});
    EXPECT_EQ((std::vector<int>{all.x, all.y, all.width, all.height}),
              (std::vector<int>{view.x, view.y, view.width, view.height}));
    EXPECT_EQ(scaler.covered({5, 5, 0, 3}).width, 0);
  }
}

TEST(FitPicture, TheLargest4By3RectangleThatFitsCentred) {
  const struct {
    int width;
    int height;
    Viewport view;
  } cases[] = {
      {1067, 800, {0, 0, 1067, 800}},  // the picture size itself
      {1024, 768, {0, 0, 1024, 768}},  // exactly 4:3
      {640, 480, {0, 0, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {1921, 1080, {240, 0, 1440, 1080}},
      {1366, 768, {171, 0, 1024, 768}},
      {800, 1200, {0, 300, 800, 600}},  // tall: bars above and below
      {1000, 1001, {0, 125, 1000, 750}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Viewport v = fit_picture(c.width, c.height);
    EXPECT_EQ(v.x, c.view.x) << c.width << " x " << c.height;
    EXPECT_EQ(v.y, c.view.y) << c.width << " x " << c.height;
    EXPECT_EQ(v.width, c.view.width) << c.width << " x " << c.height;
    EXPECT_EQ(v.height, c.view.height) << c.width << " x " << c.height;
  }
}

}  // namespace
