/*
 * Paints text cells into a picture of fixed size and stretches that picture onto an output of
 * another size. render_cell does the painting, for one cell or, through render_screen, for the
 * whole screen. fit_picture chooses the rectangle of the output that the picture fills. A
 * PictureScaler built for such a rectangle works out once which texels each output pixel covers
 * and with what weights, so draw can rescale just a changed part. scale_picture runs the same
 * scaler over a whole picture in one call.
 */
#include "picture/renderer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

// The alpha byte, fully set. scaled_pixel blends only the three colour bytes below it and puts
// this back afterwards.
constexpr std::uint32_t opaque = 0xFF000000;

// A PC text colour as an opaque pixel.
std::uint32_t pixel_of(std::uint8_t color) { return opaque | pc_palette[color & 0x0F]; }

}  // namespace

PixelImage blank_picture() {
  PixelImage picture;
  picture.width = picture_width;
  picture.height = picture_height;
  picture.pixels.assign(std::size_t{picture_width} * std::size_t{picture_height}, opaque);
  return picture;
}

void render_cell(PixelImage& picture, const GlyphFont& font, int row, int col, const Cell& cell,
                 bool cursor) {
  // Cells off the screen, or a picture of another size, are ignored: the offsets below are worked
  // out from the fixed picture size and would land on wrong pixels.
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
      // The cursor fills the whole cell with the foreground colour, hiding the character. The size
      // checks come before font.pixel, which would otherwise read another row or glyph when the
      // font is smaller than the cell; such pixels show the background.
      const bool lit = cursor || (x < font.width && y < font.height && font.pixel(cell.ch, x, y));
      *out++ = lit ? fg : bg;
    }
  }
}

void render_screen(PixelImage& picture, const GlyphFont& font, const TextScreen& screen,
                   bool cursor_on) {
  const bool cursor = cursor_on && screen.cursor_visible();
  for (int row = 1; row <= screen_rows; ++row) {
    for (int col = 1; col <= screen_columns; ++col) {
      render_cell(picture, font, row, col, screen.cell(row, col),
                  cursor && row == screen.cursor_row() && col == screen.cursor_column());
    }
  }
}

PixelRect fit_picture(int output_width, int output_height) {
  if (output_width <= 0 || output_height <= 0) return {};
  PixelRect view;
  // Cross-multiplied to compare with 4:3 without fractions. An output at least that wide is
  // limited by its height, else by its width; the added 3 or 4 is half the divisor and rounds to
  // the nearest pixel. An output of 1920 x 1080 gives (8640 + 3) / 6 = 1440 x 1080.
  if (3LL * output_width >= 4LL * output_height) {
    view.height = output_height;
    view.width = std::min(output_width, static_cast<int>((8LL * output_height + 3) / 6));
  } else {
    view.width = output_width;
    view.height = std::min(output_height, static_cast<int>((6LL * output_width + 4) / 8));
  }
  // A whole multiple of the picture within 1.25 % of 4:3 (3 x 2 pixels a
  // texel, 1080 x 800) draws every pixel exactly: it is taken wherever it
  // fits and is no smaller than the 4:3 rectangle.
  for (int down = 1; down * picture_height <= output_height; ++down) {
    for (int across = output_width / picture_width; across >= 1; --across) {
      const long long width = static_cast<long long>(across) * picture_width;
      const long long height = static_cast<long long>(down) * picture_height;
      // The 1.25 % as whole numbers, 1/80 of 4 * height. 1080 x 800 lies exactly on the limit: 80
      // * |3240 - 3200| = 3200 = 4 * 800, so the comparison must include equality. In an output of
      // that size it replaces the 1067 x 800 found above.
      const bool near_4_by_3 = 80 * std::llabs(3 * width - 4 * height) <= 4 * height;
      if (near_4_by_3 && width * height >= static_cast<long long>(view.width) * view.height) {
        view.width = static_cast<int>(width);
        view.height = static_cast<int>(height);
        // Across counts down, so the first match is the widest for this height. Only the inner
        // loop ends: taller multiples are still tried and must be at least as large as the view
        // just chosen.
        break;
      }
    }
  }
  view.x = (output_width - view.width) / 2;
  view.y = (output_height - view.height) / 2;
  return view;
}

PictureScaler::PictureScaler(int source_width, int source_height, PixelRect view) : view_(view) {
  if (source_width <= 0 || source_height <= 0 || view.width <= 0 || view.height <= 0) {
    // With no spans built, covered returns an empty rectangle and draw does nothing.
    view_ = {};
    return;
  }
  source_width_ = source_width;
  source_height_ = source_height;
  // On one axis, output pixel i spans [i * s, (i + 1) * s) and texel k spans
  // [k * o, (k + 1) * o), in units of 1 / (s * o) of the axis (s texels, o
  // pixels): a texel's share of a pixel is the length they have in common.
  const auto spans = [this](int s, int o, std::vector<Span>& out) {
    out.resize(static_cast<std::size_t>(o));
    for (int i = 0; i < o; ++i) {
      const long long begin = static_cast<long long>(i) * s;
      const long long end = begin + s;
      Span& span = out[static_cast<std::size_t>(i)];
      span.first = static_cast<int>(begin / o);
      span.count = static_cast<int>((end - 1) / o) - span.first + 1;
      // Both axes append to the one weights_ vector, so a span keeps an index: a pointer would
      // dangle when the vector grows.
      span.weights_at = static_cast<int>(weights_.size());
      for (int k = span.first; k < span.first + span.count; ++k) {
        const long long from = std::max(begin, static_cast<long long>(k) * o);
        const long long to = std::min(end, static_cast<long long>(k + 1) * o);
        weights_.push_back(static_cast<std::uint32_t>(to - from));
      }
    }
  };
  spans(source_width, view.width, columns_);
  spans(source_height, view.height, rows_);
}

std::pair<int, int> PictureScaler::covered_axis(int begin, int end, int source_size,
                                                int output_size) {
  begin = std::clamp(begin, 0, source_size);
  end = std::clamp(end, 0, source_size);
  if (end <= begin) return {0, 0};
  // The first pixel that reaches past the rectangle's start, and the first
  // that starts at or after its end.
  const long long o = output_size;
  // The start rounds down and the end rounds up, so a pixel shared by two texels is redrawn when
  // either changes. With 2 texels over 3 pixels, texel 0 gives pixels 0 and 1, texel 1 gives
  // pixels 1 and 2.
  const auto first = static_cast<int>(begin * o / source_size);
  const auto last = static_cast<int>((end * o + source_size - 1) / source_size);
  return {first, last};
}

// The result is in output coordinates, with the view's offset added.
PixelRect PictureScaler::covered(PixelRect source) const {
  if (columns_.empty()) return {};
  const auto [x0, x1] = covered_axis(source.x, source.x + source.width, source_width_, view_.width);
  const auto [y0, y1] =
      covered_axis(source.y, source.y + source.height, source_height_, view_.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {view_.x + x0, view_.y + y0, x1 - x0, y1 - y0};
}

namespace {

// One output pixel from the texels its column and row spans cover: the
// texel itself where it covers the pixel alone (or they are all alike), else
// each colour value weighted by the texel's share of the pixel.
std::uint32_t scaled_pixel(const std::uint32_t* corner, std::ptrdiff_t width,
                           const PictureScaler::Span& col, const PictureScaler::Span& row,
                           const std::uint32_t* col_weights, const std::uint32_t* row_weights,
                           std::uint32_t total) {
  const std::uint32_t first = *corner;
  bool alike = true;
  for (int j = 0; j < row.count && alike; ++j) {
    const std::uint32_t* line = corner + j * width;
    for (int i = 0; i < col.count; ++i) alike = alike && line[i] == first;
  }
  if (alike) return first;
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  for (int j = 0; j < row.count; ++j) {
    const std::uint32_t* line = corner + j * width;
    for (int i = 0; i < col.count; ++i) {
      const std::uint32_t share = row_weights[j] * col_weights[i];
      const std::uint32_t c = line[i];
      red += share * ((c >> 16) & 0xFF);
      green += share * ((c >> 8) & 0xFF);
      blue += share * (c & 0xFF);
    }
  }
  // Half the total makes the divisions round to nearest. Total is the sum of all the shares, so no
  // colour value can pass 255.
  const std::uint32_t half = total / 2;
  return opaque | ((red + half) / total) << 16 | ((green + half) / total) << 8 |
         (blue + half) / total;
}

}  // namespace

void PictureScaler::draw(const PixelImage& picture, PixelRect source, std::uint32_t* out,
                         std::ptrdiff_t stride) const {
  // Here out is the pixel at this area's top left corner, not the view's, and stride counts
  // pixels, not bytes.
  const PixelRect area = covered(source);
  if (area.width <= 0 || area.height <= 0) return;
  if (picture.width != source_width_ || picture.height != source_height_) return;
  // Column weights add up to the source width and row weights to its height, so the shares of any
  // pixel add up to this product.
  const auto total = static_cast<std::uint32_t>(source_width_ * source_height_);
  const std::ptrdiff_t width = picture.width;
  const auto col_begin = static_cast<std::size_t>(area.x - view_.x);
  const auto row_begin = static_cast<std::size_t>(area.y - view_.y);
  const Span* previous = nullptr;
  for (int y = 0; y < area.height; ++y) {
    const Span& row = rows_[row_begin + static_cast<std::size_t>(y)];
    std::uint32_t* line = out + std::ptrdiff_t{y} * stride;
    // A null previous keeps the first row from copying what lies before out. Rows that blend two
    // or more texel rows are computed afresh, since their weights may differ.
    if (previous != nullptr && row.count == 1 && previous->count == 1 &&
        row.first == previous->first) {
      // The same one texel row as the output row above: a copy of it.
      std::copy(line - stride, line - stride + area.width, line);
      continue;
    }
    const std::uint32_t* texels = picture.pixels.data() + row.first * width;
    const std::uint32_t* row_weights = weights_.data() + row.weights_at;
    for (int x = 0; x < area.width; ++x) {
      const Span& col = columns_[col_begin + static_cast<std::size_t>(x)];
      line[x] = row.count == 1 && col.count == 1
                    ? texels[col.first]
                    : scaled_pixel(texels + col.first, width, col, row,
                                   weights_.data() + col.weights_at, row_weights, total);
    }
    previous = &row;
  }
}

// Stretches to exactly width x height, whatever the proportions; a size of zero or less on either
// side gives an empty image.
PixelImage scale_picture(const PixelImage& picture, int width, int height) {
  PixelImage scaled;
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const PictureScaler scaler(picture.width, picture.height, {0, 0, width, height});
  scaler.draw(picture, {0, 0, picture.width, picture.height}, scaled.pixels.data(), width);
  return scaled;
}
