#include "picture/renderer.hpp"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::uint32_t opaque = 0xFF000000;

// A PC text colour as an opaque pixel.
std::uint32_t pixel_of(std::uint8_t color) { return opaque | pc_palette[color & 0x0F]; }

// The source coordinate whose pixel holds the centre of output pixel out,
// when source pixels are stretched over output ones.
int nearest(int out, int source_size, int output_size) {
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
  if (picture.width != picture_width || picture.height != picture_height) return;
  const std::uint32_t fg = pixel_of(cell.fg);
  const std::uint32_t bg = pixel_of(cell.bg);
  const int left = (col - 1) * cell_width;
  const int top = (row - 1) * cell_height;
  for (int y = 0; y < cell_height; ++y) {
    const std::ptrdiff_t start = std::ptrdiff_t{top + y} * picture_width + left;
    auto out = picture.pixels.begin() + start;
    for (int x = 0; x < cell_width; ++x) {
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

PictureScaler::PictureScaler(int source_width, int source_height, Viewport view) : view_(view) {
  if (source_width <= 0 || source_height <= 0 || view.width <= 0 || view.height <= 0) {
    view_ = {};
    return;
  }
  // Both tables of one axis: output to source, and each source pixel's
  // first output pixel; nearest() never decreases, so every source pixel
  // covers one run of output pixels.
  const auto tables = [](int source_size, int output_size, std::vector<int>& source_of,
                         std::vector<int>& first_of) {
    source_of.resize(static_cast<std::size_t>(output_size));
    first_of.assign(static_cast<std::size_t>(source_size) + 1, output_size);
    for (int out = output_size - 1; out >= 0; --out) {
      const int source = nearest(out, source_size, output_size);
      source_of[static_cast<std::size_t>(out)] = source;
      first_of[static_cast<std::size_t>(source)] = out;
    }
    // A source pixel that no output pixel shows (the output is smaller)
    // starts where the next one does.
    for (int s = source_size - 1; s >= 0; --s) {
      auto& first = first_of[static_cast<std::size_t>(s)];
      first = std::min(first, first_of[static_cast<std::size_t>(s) + 1]);
    }
  };
  tables(source_width, view.width, source_x_, first_x_);
  tables(source_height, view.height, source_y_, first_y_);
}

PixelRect PictureScaler::covered(PixelRect source) const {
  if (first_x_.empty()) return {};
  const auto clamp = [](int v, const std::vector<int>& first) {
    return first[static_cast<std::size_t>(std::clamp(v, 0, static_cast<int>(first.size()) - 1))];
  };
  const int x0 = clamp(source.x, first_x_);
  const int x1 = clamp(source.x + source.width, first_x_);
  const int y0 = clamp(source.y, first_y_);
  const int y1 = clamp(source.y + source.height, first_y_);
  if (x1 <= x0 || y1 <= y0) return {};
  return {view_.x + x0, view_.y + y0, x1 - x0, y1 - y0};
}

void PictureScaler::draw(const Picture& picture, PixelRect source, std::uint32_t* out,
                         std::ptrdiff_t stride) const {
  const PixelRect area = covered(source);
  if (area.width <= 0 || area.height <= 0) return;
  if (static_cast<std::size_t>(picture.width) + 1 != first_x_.size() ||
      static_cast<std::size_t>(picture.height) + 1 != first_y_.size()) {
    return;
  }
  const auto x_begin = source_x_.begin() + (area.x - view_.x);
  const auto x_end = x_begin + area.width;
  std::uint32_t* previous = nullptr;
  int previous_source = -1;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const int sy = source_y_[static_cast<std::size_t>(y - view_.y)];
    std::uint32_t* line = out + std::ptrdiff_t{y - area.y} * stride;
    if (sy == previous_source) {
      // The same picture row as the output row above: a copy of it.
      std::copy(previous, previous + area.width, line);
    } else {
      const std::uint32_t* row =
          picture.pixels.data() + static_cast<std::ptrdiff_t>(sy) * picture.width;
      std::transform(x_begin, x_end, line, [row](int sx) { return row[sx]; });
    }
    previous = line;
    previous_source = sy;
  }
}

Picture scale_nearest(const Picture& picture, int width, int height) {
  Picture scaled;
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const PictureScaler scaler(picture.width, picture.height, {0, 0, width, height});
  scaler.draw(picture, {0, 0, picture.width, picture.height}, scaled.pixels.data(), width);
  return scaled;
}
