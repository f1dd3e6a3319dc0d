/*
 * Draws a text screen into a picture of fixed size and fits that picture to outputs of other
 * sizes. render_screen passes each cell to render_cell, which needs a picture of the size
 * blank_picture gives; fit_picture works out a centred 4:3 area, and scale_nearest makes a
 * stretched copy. Nothing is kept between calls, and screen rows and columns count from 1.
 */
#include "window/renderer.hpp"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::uint32_t opaque = 0xFF000000;

// A PC text colour as an opaque pixel.
std::uint32_t pixel_of(std::uint8_t color) { return opaque | pc_palette[color & 0x0F]; }

// The source coordinate whose pixel holds the centre of output pixel out,
// when source pixels are stretched over output ones.
int nearest(int out, int source_size, int output_size) {
  // This is (out + 0.5) * source / output, doubled to stay in integers. Two pixels over three give
  // 0, 1, 1; the result stays below source_size for any out within the output.
  return static_cast<int>((2LL * out + 1) * source_size / (2LL * output_size));
}

}  // namespace

Picture blank_picture() {
  Picture picture;
  picture.width = picture_width;
  picture.height = picture_height;
  picture.pixels.assign(std::size_t{picture_width} * std::size_t{picture_height}, opaque);
  return picture;
}

void render_cell(Picture& picture, const GlyphFont& font, int row, int col, const Cell& cell,
                 bool cursor) {
  if (row < 1 || row > screen_rows || col < 1 || col > screen_columns) return;
  // The offsets below assume rows of picture_width pixels, so another size is left untouched.
  if (picture.width != picture_width || picture.height != picture_height) return;
  const std::uint32_t fg = pixel_of(cell.fg);
  const std::uint32_t bg = pixel_of(cell.bg);
  const int left = (col - 1) * cell_width;
  const int top = (row - 1) * cell_height;
  for (int y = 0; y < cell_height; ++y) {
    const std::ptrdiff_t start = std::ptrdiff_t{top + y} * picture_width + left;
    auto out = picture.pixels.begin() + start;
    for (int x = 0; x < cell_width; ++x) {
      // The size tests come first, so a glyph smaller than the cell is not read past its edge. The
      // cursor fills its whole cell with the foreground colour.
      const bool lit = cursor || (x < font.width && y < font.height && font.pixel(cell.ch, x, y));
      *out++ = lit ? fg : bg;
    }
  }
}

void render_screen(Picture& picture, const GlyphFont& font, const TextScreen& screen,
                   bool cursor_on) {
  const bool cursor = cursor_on && screen.cursor_visible();
  for (int row = 1; row <= screen_rows; ++row) {
    for (int col = 1; col <= screen_columns; ++col) {
      render_cell(picture, font, row, col, screen.cell(row, col),
                  cursor && row == screen.cursor_row() && col == screen.cursor_column());
    }
  }
}

Viewport fit_picture(int output_width, int output_height) {
  if (output_width <= 0 || output_height <= 0) return {};
  Viewport view;
  // Cross-multiplied to compare with 4:3 exactly. For 1920 x 1080 the width is 8643 / 6 = 1440,
  // leaving x at 240; adding half the divisor rounds to nearest.
  if (3LL * output_width >= 4LL * output_height) {
    view.height = output_height;
    view.width = std::min(output_width, static_cast<int>((8LL * output_height + 3) / 6));
  } else {
    view.width = output_width;
    view.height = std::min(output_height, static_cast<int>((6LL * output_width + 4) / 8));
  }
  view.x = (output_width - view.width) / 2;
  view.y = (output_height - view.height) / 2;
  return view;
}

Picture scale_nearest(const Picture& picture, int width, int height) {
  Picture scaled;
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Source columns are the same for each row, so they are worked out once.
  std::vector<int> source_x(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    source_x[static_cast<std::size_t>(x)] = nearest(x, picture.width, width);
  }
  auto out = scaled.pixels.begin();
  for (int y = 0; y < height; ++y) {
    const int sy = nearest(y, picture.height, height);
    for (const int sx : source_x) *out++ = picture.at(sx, sy);
  }
  return scaled;
}
