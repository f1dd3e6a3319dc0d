#include "web/canvas_picture.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

// 0xAARRGGBB as the bytes R, G, B, A in memory.
std::uint32_t canvas_pixel(std::uint32_t argb) {
  const std::uint32_t r = (argb >> 16) & 0xFF;
  const std::uint32_t g = (argb >> 8) & 0xFF;
  const std::uint32_t b = argb & 0xFF;
  if constexpr (std::endian::native == std::endian::little) {
    return 0xFF000000U | b << 16 | g << 8 | r;
  } else {
    return r << 24 | g << 16 | b << 8 | 0xFFU;
  }
}

}  // namespace

CanvasPicture::CanvasPicture() : picture_(blank_picture()) {
  set_size(picture_width, picture_height);
}

void CanvasPicture::set_size(int width, int height) {
  if (width <= 0 || height <= 0) return;
  scaler_ = PictureScaler(picture_width, picture_height, {0, 0, width, height});
  scaler_width_ = width;
  scaler_height_ = height;
  canvas_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                 canvas_pixel(0xFF000000U));
  first_col_ = 1;
  last_col_ = screen_columns;
  first_row_ = 1;
  last_row_ = screen_rows;
}

void CanvasPicture::draw_cell(const GlyphFont& font, int row, int col, const Cell& cell,
                              bool cursor) {
  if (row < 1 || row > screen_rows || col < 1 || col > screen_columns) return;
  render_cell(picture_, font, row, col, cell, cursor);
  first_col_ = std::min(first_col_, col);
  last_col_ = std::max(last_col_, col);
  first_row_ = std::min(first_row_, row);
  last_row_ = std::max(last_row_, row);
}

PixelRect CanvasPicture::take_changed() {
  if (first_col_ > last_col_) return {};
  const PixelRect source{(first_col_ - 1) * cell_width, (first_row_ - 1) * cell_height,
                         (last_col_ - first_col_ + 1) * cell_width,
                         (last_row_ - first_row_ + 1) * cell_height};
  first_col_ = screen_columns + 1;
  last_col_ = 0;
  first_row_ = screen_rows + 1;
  last_row_ = 0;
  const PixelRect area = scaler_.covered(source);
  if (area.width <= 0 || area.height <= 0) return {};
  const std::ptrdiff_t stride = scaler_width_;
  std::uint32_t* corner = canvas_.data() + std::ptrdiff_t{area.y} * stride + area.x;
  scaler_.draw(picture_, source, corner, stride);
  for (int y = 0; y < area.height; ++y) {
    std::uint32_t* line = corner + std::ptrdiff_t{y} * stride;
    std::transform(line, line + area.width, line, canvas_pixel);
  }
  return area;
}
