// The picture at the window's size: exact at whole multiples, and at every
// other size sharp, each texel the same width and height within a pixel, a
// blend only where a texel edge crosses a pixel, and every glyph the same ink
// wherever it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/text_screen.hpp"
#include "picture/renderer.hpp"
#include "tests/picture/vga_font.hpp"

namespace {

constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t white = 0xFFFFFFFF;

// Texels alternately black and white across (columns) or down (rows).
PixelImage stripes(bool across) {
  PixelImage picture = blank_picture();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int k = across ? x : y;
      picture.pixels[static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)] =
          k % 2 ? white : black;
    }
  }
  return picture;
}

// Whether a texel edge falls strictly inside output pixel i of an axis of
// `texels` texels shown on `pixels` pixels: edge k stands at k * pixels /
// texels.
bool edge_inside(int i, int texels, int pixels) {
  for (int k = 1; k < texels; ++k) {
    const long long edge = static_cast<long long>(k) * pixels;  // in 1 / texels of a pixel
    if (edge > static_cast<long long>(i) * texels &&
        edge < static_cast<long long>(i + 1) * texels) {
      return true;
    }
  }
  return false;
}

// The white share of a grey pixel, 0 to 1.
double whiteness(std::uint32_t pixel) { return (pixel & 0xFF) / 255.0; }

const std::pair<int, int> uneven_sizes[] = {
    {1067, 800},   // the old default, 2.96 pixels a texel across
    {1415, 1061},  // maximised on a 1920 x 1080 desktop with a panel
    {1440, 1080},  // full screen at 1920 x 1080
    {534, 400},    // the smallest size at which every texel has a pixel
    {800, 600},   {1000, 750}, {1707, 1280}};

TEST(SharpScaling, AtWholeMultiplesEveryPixelIsItsTexelExactly) {
  for (const bool across : {true, false}) {
    const PixelImage picture = stripes(across);
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{1080, 800}, {360, 400}, {720, 800}, {1440, 1200}}) {
      const PixelImage scaled = scale_picture(picture, width, height);
      ASSERT_EQ(scaled.width, width);
      ASSERT_EQ(scaled.height, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(scaled.at(x, y), picture.at(x * 360 / width, y * 400 / height))
              << width << " x " << height << " at " << x << ", " << y;
        }
      }
    }
  }
}

// Across and down, at each uneven size: a pixel no texel edge crosses is its
// texel's colour exactly, and one that an edge crosses is the grey of the
// white texel's share; the texels' pure pixels differ in number by at most
// one, and each texel's pure pixels and shares add up to the same width.
TEST(SharpScaling, AtOtherSizesEveryTexelHasTheSameWidthAndBlendsOnlyAtItsEdges) {
  for (const bool across : {true, false}) {
    const PixelImage picture = stripes(across);
    const int texels = across ? picture_width : picture_height;
    for (const auto& [width, height] : uneven_sizes) {
      const PixelImage scaled = scale_picture(picture, width, height);
      const int pixels = across ? width : height;
      const double expected = static_cast<double>(pixels) / texels;
      std::vector<int> pure(static_cast<std::size_t>(texels), 0);
      std::vector<double> measured(static_cast<std::size_t>(texels), 0.0);
      for (int i = 0; i < pixels; ++i) {
        const std::uint32_t p = across ? scaled.at(i, height / 3) : scaled.at(width / 3, i);
        // The first texel the pixel touches, and whether it is a white one.
        const int k = static_cast<int>(static_cast<long long>(i) * texels / pixels);
        if (!edge_inside(i, texels, pixels)) {
          ASSERT_EQ(p, k % 2 ? white : black) << width << " x " << height << " at " << i;
          ++pure[static_cast<std::size_t>(k)];
          measured[static_cast<std::size_t>(k)] += 1.0;
          continue;
        }
        const std::uint32_t grey = p & 0xFF;
        ASSERT_EQ(p, 0xFF000000 | grey << 16 | grey << 8 | grey) << "not a grey at " << i;
        ASSERT_NE(grey, 0U);
        ASSERT_NE(grey, 255U) << "a crossed pixel unblended at " << i;
        const double first_share = k % 2 ? whiteness(p) : 1.0 - whiteness(p);
        measured[static_cast<std::size_t>(k)] += first_share;
        measured[static_cast<std::size_t>(k) + 1] += 1.0 - first_share;
      }
      const auto [fewest, most] = std::minmax_element(pure.begin(), pure.end());
      EXPECT_LE(*most - *fewest, 1) << width << " x " << height << (across ? " across" : " down");
      for (int k = 0; k < texels; ++k) {
        ASSERT_NEAR(measured[static_cast<std::size_t>(k)], expected, 2.0 / 255)
            << width << " x " << height << ", texel " << k << (across ? " across" : " down");
      }
    }
  }
}

class GlyphScaling : public VgaFontTest {};

// One letter in white on black in every column of a row: scaled, each
// copy's pixels hold the same ink, the glyph's lit texels times a texel's
// area, wherever the edges fall. A letter's stems stay as bold as each other.
TEST_F(GlyphScaling, EveryGlyphKeepsItsInkWhereverItStands) {
  for (const char letter : {'I', 'S', 'E', 'm'}) {
    TextScreen screen;
    screen.set_colors(15, 0);
    screen.clear_screen();
    screen.move_cursor(5, 1);
    screen.print_text(std::string(40, letter));
    PixelImage picture = blank_picture();
    render_screen(picture, font(), screen, false);
    int lit = 0;
    for (int y = 0; y < cell_height; ++y) {
      for (int x = 0; x < cell_width; ++x) lit += font().pixel(letter, x, y) ? 1 : 0;
    }
    for (const auto& [width, height] : uneven_sizes) {
      const PixelImage scaled = scale_picture(picture, width, height);
      const double texel_area = (width / 360.0) * (height / 400.0);
      // A cell's pixels run from the one its left edge falls in to the one
      // before its right edge's: the letters' glyphs leave their ninth
      // column blank, so a pixel shared with the left neighbour holds only
      // this cell's ink, and the one shared with the right only the next's.
      for (int col = 1; col <= screen_columns; ++col) {
        const int x0 = (col - 1) * cell_width * width / 360;
        const int x1 = col * cell_width * width / 360;
        const int y0 = 4 * cell_height * height / 400;
        const int y1 = (5 * cell_height * height + 399) / 400;
        double ink = 0;
        int blended = 0;
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = scaled.at(x, y);
            ink += whiteness(p);
            blended += p != black && p != white ? 1 : 0;
          }
        }
        // Each blended pixel is rounded to the nearest 1 / 255.
        EXPECT_NEAR(ink, lit * texel_area, 1e-9 + blended * 0.5 / 255)
            << letter << " in column " << col << " at " << width << " x " << height;
      }
    }
  }
}

// A screen of many colours, side by side and above each other.
TextScreen colorful_screen() {
  TextScreen screen;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int col = 1; col <= screen_columns; ++col) {
      screen.set_colors((row + 3 * col) % 16, (2 * row + col) % 16);
      screen.move_cursor(row, col);
      screen.print_text(std::string(1, static_cast<char>("AgM\xDB\xFE\xB1W "[(row + col) % 8])));
    }
  }
  return screen;
}

// Drawing only changed cells: each cell's rectangle drawn on its own, in a
// viewport with bars around it, must give the pixels of the whole picture
// scaled (its edge pixels take their share of the neighbours), and touch
// nothing outside what it covers.
TEST_F(GlyphScaling, ACellDrawnAloneGetsThePixelsOfTheWholePictureScaled) {
  PixelImage picture = blank_picture();
  render_screen(picture, font(), colorful_screen(), false);
  constexpr std::uint32_t untouched = 0x12345678;
  for (const PixelRect view :
       {PixelRect{0, 0, 1067, 800}, PixelRect{0, 0, 1080, 800}, PixelRect{171, 0, 1024, 768},
        PixelRect{240, 9, 1415, 1061}, PixelRect{0, 125, 300, 225}}) {
    const int width = view.x * 2 + view.width;
    const int height = view.y * 2 + view.height;
    const PixelImage whole = scale_picture(picture, view.width, view.height);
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
    // A cell covers every pixel it has a share of: from the one its left
    // edge falls in to the one its right edge falls in.
    const PixelRect cell = scaler.covered({9, 16, 9, 16});
    EXPECT_EQ(cell.x - view.x, 9 * view.width / 360);
    EXPECT_EQ(cell.x - view.x + cell.width, (18 * view.width + 359) / 360);
    // The whole picture covers the whole viewport, and nothing covers nothing.
    const PixelRect all = scaler.covered({0, 0, picture_width, picture_height});
    EXPECT_EQ((std::vector<int>{all.x, all.y, all.width, all.height}),
              (std::vector<int>{view.x, view.y, view.width, view.height}));
    EXPECT_EQ(scaler.covered({5, 5, 0, 3}).width, 0);
  }
  EXPECT_TRUE(scale_picture(picture, 0, 800).pixels.empty());
}

}  // namespace
