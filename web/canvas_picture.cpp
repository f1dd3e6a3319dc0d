#include "web/canvas_picture.hpp"

#include <algorithm>
#include <cstddef>

CanvasPicture::CanvasPicture()
    : picture_(blank_picture()),
      rgba_(static_cast<std::size_t>(picture_width) * picture_height * 4, 0xFF) {
  // Black, opaque: the blank picture.
  for (std::size_t i = 0; i < rgba_.size(); i += 4) rgba_[i] = rgba_[i + 1] = rgba_[i + 2] = 0;
}

void CanvasPicture::draw_cell(const GlyphFont& font, int row, int col, const Cell& cell,
                              bool cursor) {
  if (row < 1 || row > screen_rows || col < 1 || col > screen_columns) return;
  render_cell(picture_, font, row, col, cell, cursor);
  // 0xFFRRGGBB to the canvas's R, G, B, A.
  const int left = (col - 1) * cell_width;
  const int top = (row - 1) * cell_height;
  for (int y = top; y < top + cell_height; ++y) {
    for (int x = left; x < left + cell_width; ++x) {
      const std::uint32_t pixel = picture_.at(x, y);
      const std::size_t out =
          (static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)) * 4;
      rgba_[out] = static_cast<std::uint8_t>(pixel >> 16);
      rgba_[out + 1] = static_cast<std::uint8_t>(pixel >> 8);
      rgba_[out + 2] = static_cast<std::uint8_t>(pixel);
    }
  }
  first_col_ = std::min(first_col_, col);
  last_col_ = std::max(last_col_, col);
  first_row_ = std::min(first_row_, row);
  last_row_ = std::max(last_row_, row);
}

PixelRect CanvasPicture::take_changed() {
  if (first_col_ > last_col_) return {};
  const PixelRect changed{(first_col_ - 1) * cell_width, (first_row_ - 1) * cell_height,
                          (last_col_ - first_col_ + 1) * cell_width,
                          (last_row_ - first_row_ + 1) * cell_height};
  first_col_ = screen_columns + 1;
  last_col_ = 0;
  first_row_ = screen_rows + 1;
  last_row_ = 0;
  return changed;
}
